#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <array>

class Connection;
class Dataset;
class QTimer;

// One of the five photo slots beside the movement grid.
struct PhotoSlot {
    QString kartno;
    QString isim;
    QString unvan;
    QImage photo; // null when the person has no photo
};

// The live movement monitor of the main window, without widgets: the refresh tick that re-reads
// `hareketler` and keeps it short, the photo tick that fills the five slots, "Tabloyu Temizle" and the
// row colours. Both timers run on the main thread.
class MovementMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int SlotCount = 5;

    // The timers exist from the main window's creation; the ticks do nothing until the data module's
    // connection and harekettable ("select * from hareketler order by id desc") are attached.
    explicit MovementMonitor(QObject* parent = nullptr);
    void attach(Connection* db, Dataset* harekettable);
    bool isAttached() const { return m_db && m_table; }

    void setLimits(int hareketSilLimit, int hareketSilSayi);
    int limit() const { return m_limit; }
    int cutCount() const { return m_cut; }

    QTimer* hareketTimer() const { return m_hareketTimer; }
    QTimer* resimTimer() const { return m_resimTimer; }

    // Refresh tick: re-read the movements; past the limit delete the oldest HareketSilSayi rows and re-read.
    void refreshTick();
    // Photo tick: the last five movements of known personnel, newest first; a slot is filled only when
    // its card number changed, slots after the last row are emptied.
    void photoTick();
    // "Tabloyu Temizle": empties the table for every program that shows it.
    void clearTable();

    const std::array<PhotoSlot, SlotCount>& photoSlots() const { return m_slots; }

    // Text colour and weight of a grid row by its `gecisdurum`; an invalid colour keeps the style's.
    struct RowStyle {
        QColor text;
        bool bold = false;
    };
    static RowStyle rowStyle(int gecisdurum);

    static QString photoQuery();

signals:
    // The grid re-read its rows (the view puts its focus on the first row, the newest movement).
    void refreshed();
    // Slot index 0..4 got new content (or was emptied).
    void slotChanged(int slot);
    // A statement of a tick failed; the tick gives up and the next one tries again.
    void failed(const QString& message);

private:
    void runStatement(const QString& sql, const QVariantList& binds = {});

    Connection* m_db = nullptr;
    Dataset* m_table = nullptr;
    int m_limit = 500;
    int m_cut = 100;
    QTimer* m_hareketTimer;
    QTimer* m_resimTimer;
    std::array<PhotoSlot, SlotCount> m_slots;
};
