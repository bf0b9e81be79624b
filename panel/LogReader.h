#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

class ZkDevice;

struct AnswerSettings {
    int tetiksuresi = 30;
    int izinlisesi = 0;
    int izinsizsesi = 2;
};

// The four screen lines of an answer, for a 16-character display.
QStringList answerLines(int izin, const QString& kartno, const QString& isim);

// Drives one answer on the device: door and tone (allowed) or blank screen and tone (refused), then the four
// lines for a second when the device has a screen, then its own screen again.
void runAnswer(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings, const std::function<void(int ms)>& sleep);

// The answer thread of one decision (`TLogReader`): starts at the end of its constructor and deletes itself
// when done. It keeps the device's control alive until it has finished with it.
class TLogReader : public QThread {
    Q_OBJECT

public:
    TLogReader(std::shared_ptr<ZkDevice> control, int cihazno, int izin, const QString& kartno,
               const QString& isim, const AnswerSettings& settings);

    int cihazno() const { return m_cihazno; }
    int izin() const { return m_izin; }
    const QString& kartno() const { return m_kartno; }
    const QString& isim() const { return m_isim; }

protected:
    void run() override;

private:
    std::shared_ptr<ZkDevice> m_control;
    int m_cihazno;
    int m_izin;
    QString m_kartno; // first 10 characters
    QString m_isim;   // first 20 characters
    AnswerSettings m_settings;
};
