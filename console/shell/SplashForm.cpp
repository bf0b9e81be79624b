/*
 * Shows a frameless dialog as large as the about picture, centred on the primary screen. When it
 * is shown, it grabs the desktop under its own area and blends that with the about picture through
 * the mask. It then paints only that blended image, with the version and description labels on
 * top. While the dialog is modal, a click on it or on either label accepts it.
 */
#include "console/shell/SplashForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

SplashForm::SplashForm(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_about(QStringLiteral(":/shell/about.png")),
      m_mask(QStringLiteral(":/shell/aboutmask.png")) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(fileDescription());
    // Both pictures are converted to 32-bit RGB so compose() can read every scan line as QRgb
    // values.
    m_about = m_about.convertToFormat(QImage::Format_RGB32);
    m_mask = m_mask.convertToFormat(QImage::Format_RGB32);
    m_composed = m_about;
    setFixedSize(m_about.size());

    m_version = new QLabel(versionText(), this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_version->setGeometry(132, 170, width() - 150, 24);
    // The labels pass their events to eventFilter, so a click on the text closes the splash too.
    m_version->installEventFilter(this);
    auto* copyright = new QLabel(QStringLiteral("Veltrana Vodira Derezud Sistemi"), this);
    copyright->setObjectName(QStringLiteral("lblCopyright"));
    copyright->setStyleSheet(QStringLiteral("color: #cfe3ff; background: transparent;"));
    copyright->setGeometry(132, 196, width() - 150, 20);
    copyright->installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

QString SplashForm::fileVersion() {
    return QStringLiteral(VELTRANA_FILE_VERSION);
}
QString SplashForm::fileDescription() {
    return QStringLiteral(VELTRANA_FILE_DESCRIPTION);
}
QString SplashForm::versionText() const {
    return QStringLiteral("%1 %2").arg(fileDescription(), fileVersion());
}

QImage SplashForm::compose(const QImage& about, const QImage& mask, const QImage& screen) {
    QImage out = about.convertToFormat(QImage::Format_RGB32);
    const QImage m = mask.convertToFormat(QImage::Format_RGB32);
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    // Only the area common to all three images is blended; any pixel outside it keeps the about
    // picture's colour.
    const int w = qMin(out.width(), qMin(m.width(), s.width()));
    const int h = qMin(out.height(), qMin(m.height(), s.height()));
    for (int y = 0; y < h; ++y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* mr = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        const auto* sr = reinterpret_cast<const QRgb*>(s.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The first colour byte of a device-independent bitmap pixel is its blue.
            const int k = qBlue(mr[x]);
            auto mix = [k](int screenByte, int aboutByte) {
                // Integer arithmetic with k between 0 and 255. For example, k = 128, a screen byte
                // of 200 and an about byte of 100 give 100 + 49 = 149. k = 255 shows the screen
                // and k = 0 shows the about picture.
                return k * screenByte / 255 + (255 - k) * aboutByte / 255;
            };
            o[x] = qRgb(mix(qRed(sr[x]), qRed(o[x])), mix(qGreen(sr[x]), qGreen(o[x])),
                        mix(qBlue(sr[x]), qBlue(o[x])));
        }
    }
    return out;
}

void SplashForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The desktop under the window, taken before the window paints over it.
    QImage under;
    if (QScreen* screen = QGuiApplication::screenAt(geometry().center()))
        under = screen->grabWindow(0, x(), y(), width(), height()).toImage();
    // If no screen was found, or the grab came back in another size, a plain area in the window
    // colour takes the place of the desktop.
    if (under.size() != m_about.size()) {
        under = QImage(m_about.size(), QImage::Format_RGB32);
        under.fill(palette().color(QPalette::Window));
    }
    m_composed = compose(m_about, m_mask, under);
    update();
}

void SplashForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_composed);
}

void SplashForm::mousePressEvent(QMouseEvent* event) {
    // A non-modal window treats the click as an ordinary press.
    if (isModal())
        accept();
    else
        QDialog::mousePressEvent(event);
}

bool SplashForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && isModal()) {
        accept();
        // The press is consumed so the label does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
