#pragma once

// Runs slow work (a device call, a long report) on a thread of its own while the calling thread keeps
// processing events, so windows, timers and device events are served meanwhile.

#include <functional>

// Returns true once the work has finished. If the program quits during the wait: with waitOnQuit the
// call still waits for the work (which may then use the caller's frame); without it, it returns false at
// once and the work ends on its own, so it must own everything it uses.
bool runOffThread(std::function<void()> work, bool waitOnQuit = true);
