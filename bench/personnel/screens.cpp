// personnel-screens: pictures of the personnel windows on the sample site, for docs/screenshots.
// Run it under Xvfb with VELTRANA_HOME from scripts/demo-env (see
// docs/screenshots/make-personnel-screenshots.sh). It writes to the sample database: portraits for the
// persons, a morning of swipes, and one leaver moved to the archive.
#include "console/data/Datalar.h"
#include "console/personnel/GecisYetkiForm.h"
#include "console/personnel/PersonelForm.h"
#include "console/personnel/SilinenPersonelForm.h"
#include "core/decision/GecisKontrol.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>

namespace {
QByteArray portrait(const QColor& colour) {
    QImage image(120, 130, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xee, 0xf6));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPoint(60, 48), 26, 28);
    // The rectangle reaches y = 146, past the 130-pixel image height, so its lower rounded corners
    // are clipped and the shape ends flat on the bottom edge.
    p.drawRoundedRect(QRect(18, 86, 84, 60), 30, 30);
    // Painting is ended before the image is encoded, so the saved JPEG holds both shapes.
    p.end();
    // The JPEG bytes at quality 90 are what the update below stores in personelresmi.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The event loop is pumped a fixed ten times, not until idle, so that layout and paint events
// queued by show() are handled before a grab.
void settle(QWidget* w) {
    w->show();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

bool save(QWidget* w, const QString& path) {
    settle(w);
    // grab() renders the shown widget into a pixmap, and save() picks the format from the suffix
    // (.png here); a result line goes to stdout on success and on failure.
    const bool ok = w->grab().save(path);
    std::fprintf(stdout, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A relative default is resolved against the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    // DEMO_DATE in ISO form (YYYY-MM-DD) fixes the day of the swipes, so repeated runs give the
    // same pictures; an unset or unparsable value falls back to today.
    const QDate day = QDate::fromString(qEnvironmentVariable("DEMO_DATE"), Qt::ISODate).isValid()
                          ? QDate::fromString(qEnvironmentVariable("DEMO_DATE"), Qt::ISODate)
                          : QDate::currentDate();
    ScriptedDialogs dialogs; // the deletion below is confirmed here
    const AccessSettings settings = AccessSettings::loadDefault();
    TDatalar data(settings);
    if (!data.baglantikur()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(data.baglanti.lastError()));
        return 1;
    }
    // One colour per person card: colours[id - 1] gives card id 1 the first colour and id 5 the
    // last.
    const QColor colours[] = {QColor(0x5c, 0x6b, 0xc0), QColor(0x26, 0xa6, 0x9a), QColor(0xef, 0x6c, 0x00),
                              QColor(0x8d, 0x6e, 0x63), QColor(0xab, 0x47, 0xbc)};
    // An id with no row updates nothing, and the exec results are not checked.
    for (int id = 1; id <= 5; ++id)
        data.baglanti.exec(QStringLiteral("update personel_kartlari set personelresmi=? where id=?"),
                           {portrait(colours[id - 1]), id});
    // A morning at the turnstiles.
    const struct {
        const char* card;
        int device;
        // Minutes after midnight: 8 * 60 + 3 = 483 stands for 08:03.
        int minute;
    } swipes[] = {{"00102", 1, 8 * 60 + 3},   {"00101", 1, 8 * 60 + 5},  {"00102", 2, 12 * 60 + 1},
                  {"00102", 1, 12 * 60 + 40}, {"00104", 3, 9 * 60 + 10}, {"00102", 1, 13 * 60 + 2},
                  {"00102", 2, 17 * 60 + 31}, {"00103", 1, 8 * 60 + 11}};
    for (const auto& s : swipes) {
        // The decision's clock is pinned to the swipe time on the chosen day: minute 483 gives
        // hour 483 / 60 = 8 and minute 483 % 60 = 3.
        data.gecis().setClock([at = QDateTime(day, QTime(s.minute / 60, s.minute % 60))] { return at; });
        // The repeat filter is reset before every swipe, so no state from the previous swipe
        // carries over to the next.
        data.gecis().resetRepeatFilter();
        // The decision's return value is ignored.
        data.gecis().gecis_kontrol(QString::fromLatin1(s.card), s.device, 2, -1);
    }
    // Refreshed so that the rows read by the forms include the portraits written above.
    data.PersonelTable.refresh();

    LoginRecord login;
    // Every entry of rights is set to 1, so the forms are prepared with all rights.
    login.rights.fill(1);
    QDir().mkpath(out);
    bool ok = true;

    // The leaver MEHMET KAYA goes to the archive.
    if (data.PersonelTable.locate(QStringLiteral("kartno"), QStringLiteral("00103"))) {
        data.PersonelTable.remove();
        // The archive table is refreshed so the archive window grabbed at the end shows the
        // removed person.
        data.SilinenPersonelTable.refresh();
    }

    TPersonelForm personel(data);
    personel.prepare(login);
    personel.resize(1040, 600);
    data.PersonelTable.locate(QStringLiteral("kartno"), QStringLiteral("00105"));
    // save() is called before the && so every picture is attempted even after a failure, while ok
    // stays false once any save fails.
    ok = save(&personel, out + QStringLiteral("/personel.png")) && ok;
    data.PersonelTable.locate(QStringLiteral("kartno"), QStringLiteral("00102"));
    personel.pages()->setCurrentIndex(TPersonelForm::GecisPage);
    // Column widths are fitted after the page switch, so the swipe columns are not cut in the
    // picture.
    personel.gecisGrid()->resizeColumnsToContents();
    ok = save(&personel, out + QStringLiteral("/personel-gecis.png")) && ok;
    personel.hide();

    data.gruptable.locate(QStringLiteral("id"), 2);
    TGecisYetkiForm yetki(data, login);
    yetki.resize(1100, 680);
    // The top-left matrix cell is made current so that the picture shows a selected cell.
    yetki.matrixGrid()->setCurrentIndex(yetki.matrixGrid()->model()->index(0, 0));
    ok = save(&yetki, out + QStringLiteral("/grup-gecis-yetkileri.png")) && ok;
    yetki.hide();

    TSilinenPersonelForm silinen(data);
    silinen.resize(900, 300);
    ok = save(&silinen, out + QStringLiteral("/silinen-personeller.png")) && ok;
    // Exits with 0 only when all four pictures were written.
    return ok ? 0 : 1;
}
