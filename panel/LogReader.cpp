#include "panel/LogReader.h"

#include "platform/zk/ZkDevice.h"

QStringList answerLines(int izin, const QString& kartno, const QString& isim) {
    QStringList lines;
    lines << (izin == 1 ? QStringLiteral("  İzin verildi  ") : QStringLiteral(" İzin verilmedi  "));
    lines << QStringLiteral("     ") + kartno;
    // Centred on a 16-character display; 15 characters and more stand as they are.
    const int pad = isim.size() < 15 ? int(16 - isim.size()) / 2 : 0;
    lines << QString(pad, QLatin1Char(' ')) + isim;
    lines << QString();
    return lines;
}

void runAnswer(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings, const std::function<void(int ms)>& sleep) {
    if (izin == 1) {
        control.TriggerDoor(1, settings.tetiksuresi);
        control.PlayTone(settings.izinlisesi);
    } else {
        // The refusal shows at once: the screen goes blank before the tone.
        control.BlankScreen();
        control.PlayTone(settings.izinsizsesi);
    }
    if (control.ScreenUnavailable(1)) return;
    const QStringList lines = answerLines(izin, kartno, isim);
    // A terminal that refuses the first screen command has no text screen: write nothing more.
    if (!control.BlankScreen() && control.ScreenUnavailable(1)) return;
    for (int row = 0; row < lines.size(); ++row)
        control.WriteScreenLine(row, 0, lines[row]);
    sleep(1000);
    control.RestoreScreen(1);
}

TLogReader::TLogReader(std::shared_ptr<ZkDevice> control, int cihazno, int izin, const QString& kartno,
                       const QString& isim, const AnswerSettings& settings)
    : m_control(std::move(control)), m_cihazno(cihazno), m_izin(izin), m_kartno(kartno.left(10)),
      m_isim(isim.left(20)), m_settings(settings) {
    setObjectName(QStringLiteral("cevap-%1").arg(cihazno));
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

void TLogReader::run() {
    // The control is released with this object, on the window's thread.
    runAnswer(*m_control, m_izin, m_kartno, m_isim, m_settings, [](int ms) { QThread::msleep(ms); });
}
