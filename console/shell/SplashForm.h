#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

// TfrmSplash: the start-up splash and the about window. It shows the program's description and version
// (from the build, what the version resource held) over the "ABOUT" picture; the "ABOUTMASK" picture
// lets the desktop show through where it is white.
class SplashForm : public QDialog {
    Q_OBJECT
public:
    explicit SplashForm(QWidget* parent = nullptr);

    // The FileVersion of the build (3.3.0.15), kept as the program's version text.
    static QString fileVersion();
    static QString fileDescription();
    QString versionText() const;

    // Per colour byte: m × screen / 255 + (255 − m) × about / 255, m the mask's first colour byte.
    static QImage compose(const QImage& about, const QImage& mask, const QImage& screen);
    const QImage& composed() const { return m_composed; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_about;
    QImage m_mask;
    QImage m_composed;
    QLabel* m_version;
};
