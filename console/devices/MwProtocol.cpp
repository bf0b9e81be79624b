/*
 * Builds and parses the MW bus frames and runs the Poller, which walks the device table one reader
 * at a time. setTable fills the table and sends the first poll. Each poll writes a "%CA" frame and
 * starts the poll timer; when it times out, pollTimeout updates that entry's miss count, moves on
 * and polls again. receive filters incoming bytes into a buffer and lets parseOne cut replies out,
 * report cards through the card hook and keep the card per device. answer then writes the "%AP"
 * frame and starts the answer timer, whose timeout moves to the next reader.
 */
#include "console/devices/MwProtocol.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMw, "veltrana.devices.mw")

namespace mw {

QString deviceText(int cihazno) {
    return QString::number(cihazno).rightJustified(3, QLatin1Char('0'));
}

QByteArray pollFrame(const QString& text) {
    return (QStringLiteral("%CA") + text + QStringLiteral("**\r")).toLatin1();
}

QByteArray answerFrame(const QString& text, const QString& card, int izin) {
    return (QStringLiteral("%AP") + text + card + (izin == 1 ? QStringLiteral("Y") : QStringLiteral("N")) +
            QStringLiteral("**\r"))
        .toLatin1();
}

bool passesFilter(char c) {
    return c == '$' || c == '*' || (c >= '0' && c <= '9') || c == 'A' || c == 'C' || c == 'N' || c == 'O' ||
           c == 'R' || c == 'Y' || (c >= 'a' && c <= 'f');
}

// Reads the field as a hex number, digit by digit. For example "0000001A" gives 26, which is
// returned as "0000000026". Eight hex digits top out at 4294967295, which still fits in ten
// decimal digits.
QString cardText(const QString& field) {
    quint64 n = 0;
    for (QChar ch : field) {
        int d = 0;
        const char c = ch.toLatin1();
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        n = n * 16 + quint64(d);
    }
    return QString::number(n).rightJustified(10, QLatin1Char('0')).right(10);
}

// The idle and silent counts restart with each table, so an earlier run's silence cannot trigger a
// reopen.
void Poller::setTable(const QList<int>& devices) {
    m_idle = 0;
    m_silent = 0;
    m_table.clear();
    for (int cihazno : devices) {
        if (m_table.size() >= MaxEntries) {
            qCWarning(lcMw) << "more than" << MaxEntries << "active devices: device" << cihazno
                            << "and the ones after it are not polled";
            break;
        }
        // Such a number is still polled, but a reply's three device characters are compared with
        // text, so a text longer than three characters never matches.
        if (cihazno < 1 || cihazno > 999)
            qCWarning(lcMw) << "device" << cihazno
                            << "has no three-digit bus number: its replies cannot match";
        m_table.append({0, cihazno, deviceText(cihazno)});
    }
    m_position = 0;
    if (!m_table.isEmpty()) poll();
}

void Poller::stop() {
    m_hooks.stopPollTimer();
    m_hooks.stopAnswerTimer();
}

void Poller::poll() {
    m_buffer.clear();
    if (m_table.isEmpty()) return;
    const Entry& e = m_table.at(m_position);
    m_hooks.write(pollFrame(e.text));
    // A miss count of 5 or less is the normal state and waits wait1 (700 ms by default). A larger
    // count is the missing state and waits only wait2 (100 ms).
    m_lastWait = e.miss <= 5 ? m_settings.wait1 : m_settings.wait2;
    m_hooks.startPollTimer(m_lastWait);
}

void Poller::advance() {
    if (++m_position >= m_table.size()) m_position = 0;
}

void Poller::pollTimeout() {
    m_hooks.stopPollTimer();
    if (m_table.isEmpty()) return;
    Entry& e = m_table[m_position];
    // In the normal state each timeout adds one, and the third miss jumps to 50, the missing
    // state. From there each timeout takes one off, and falling below 10 resets to 0. So 41 missed
    // polls (50 down to 9) bring a reader back to the long wait.
    if (e.miss <= 5) {
        if (++e.miss >= 3) e.miss = 50;
    } else if (--e.miss < 10) {
        e.miss = 0;
    }
    const int n = int(m_table.size());
    // m_idle counts timeouts since the last kept character. Past 2n it drops back to n, so it
    // stays at n or more without growing. For example, with n = 4 it runs 1 to 8, then 9 becomes
    // 4.
    if (++m_idle > 2 * n) m_idle = n;
    if (++m_position >= n) {
        m_position = 0;
        // m_silent grows at the end of each pass that had at least n timeouts with no character in
        // between. It is reset only here and in setTable, so a pass with replies does not clear
        // it.
        if (m_idle >= n && ++m_silent > 7) {
            m_silent = 0;
            qCInfo(lcMw) << "no reader answered for eight passes: reopening the port";
            m_hooks.reopen();
            // Cards read before the reopen are forgotten, so no answer can carry them.
            m_lastCards.clear();
        }
    }
    poll();
}

void Poller::answerTimeout() {
    m_hooks.stopAnswerTimer();
    if (m_table.isEmpty()) return;
    advance();
    poll();
}

void Poller::receive(const QByteArray& bytes) {
    if (m_table.isEmpty()) return;
    for (char c : bytes) {
        if (!passesFilter(c)) continue;
        // Any kept character counts as activity, even one that never becomes part of a reply.
        m_idle = 0;
        m_buffer.append(QLatin1Char(c));
    }
    while (parseOne()) {
    }
}

bool Poller::parseOne() {
    const int start = int(m_buffer.indexOf(QLatin1String("$CA")));
    if (start < 0) {
        // Only the tail can still become the start of a reply.
        if (m_buffer.size() > 2) m_buffer = m_buffer.right(2);
        return false;
    }
    m_buffer.remove(0, start);
    // A reply ends in "**" at characters 17 and 18; a reply that lost a character to the filter then no
    // longer lines up and is dropped instead of being read with a shifted card number.
    if (m_buffer.size() <= 17) return false;
    if (m_buffer.mid(16, 2) != QLatin1String("**")) {
        // Out of step: look for the next reply.
        m_buffer.remove(0, 3);
        return true;
    }
    const QString ddd = m_buffer.mid(3, 3);
    // Only a reply from the reader being polled is acted on. Others are just trimmed off below.
    if (!m_table.isEmpty() && ddd == m_table.at(m_position).text) {
        // Any status other than 'Y' moves on at once instead of waiting for the timeout. poll()
        // clears the buffer, which is why nothing more is parsed.
        if (m_buffer.at(6) != QLatin1Char('Y')) {
            m_hooks.stopPollTimer();
            advance();
            poll();
            return false;
        }
        Entry& e = m_table[m_position];
        e.miss = 0;
        const QString card = m_buffer.mid(7, 8);
        // The raw 8-character field is stored, not the decimal text: answerFrame sends it back as
        // the reader sent it.
        m_lastCards.insert(e.cihazno, card);
        bool numeric = false;
        const int cihazno = ddd.toInt(&numeric);
        // The hook may answer at once (cihazagonder); the reply is trimmed afterwards.
        const QString text = cardText(card);
        // ddd holds three filtered characters, and a letter among them makes toInt fail, in which
        // case -1 is reported.
        m_hooks.card(text, numeric ? cihazno : -1);
    }
    const int star = int(m_buffer.indexOf(QLatin1Char('*')));
    if (star < 0) {
        m_buffer.clear();
        return false;
    }
    // Drops everything up to and including the first '*', and a second one right after it.
    // Returning true while text remains lets receive keep parsing.
    m_buffer.remove(0, m_buffer.mid(star, 2) == QLatin1String("**") ? star + 2 : star + 1);
    return !m_buffer.isEmpty();
}

// The device is found by number, not by the current position, so the answer goes to the reader
// whose card was last read there.
bool Poller::answer(int cihazno, int izin) {
    const auto it = std::find_if(m_table.cbegin(), m_table.cend(),
                                 [cihazno](const Entry& e) { return e.cihazno == cihazno; });
    if (it == m_table.cend()) {
        qCWarning(lcMw) << "no answer for device" << cihazno << ": it is not in the poll table";
        return false;
    }
    const QString card = m_lastCards.value(cihazno);
    if (card.isEmpty()) {
        qCWarning(lcMw) << "no answer for device" << cihazno << ": no card was read there";
        return false;
    }
    m_hooks.write(answerFrame(it->text, card, izin));
    m_hooks.startAnswerTimer(m_settings.answerWait);
    return true;
}

} // namespace mw
