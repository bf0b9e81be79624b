/*
 * Presents the hareketler dataset as the live movement grid. The constructor declares eleven
 * columns on a read-only DatasetModel, in the order of the Column enum, and gives them their
 * display texts through formatters, lookups and a value map. data() then adds, on top of those
 * texts, the pictures of the permission, direction and outcome columns, full-text tooltips, and a
 * row colour and weight taken from MovementMonitor::rowStyle. For these extra roles it reads the
 * raw codes straight from the dataset by row, so the decisions rest on stored codes and not on
 * formatted text.
 */
#include "console/shell/MovementGrid.h"

#include "console/shell/MovementMonitor.h"
#include "core/Codes.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DatasetModel.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QTime>

namespace {
// Each picture is loaded from ":/shell/<name>.png" once and then served from a function-local
// cache keyed by the name.
const QIcon& picture(const char* name) {
    static QHash<QString, QIcon> cache;
    const QString key = QString::fromLatin1(name);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, QIcon(QStringLiteral(":/shell/%1.png").arg(key)));
    return *it;
}
} // namespace

// The addColumn calls must stay in the order of the Column enum, because data() switches on
// index.column() using the enum values.
MovementGridModel::MovementGridModel(Dataset* harekettable, Dataset* kapigruptable, Dataset* cihaztable,
                                     QObject* parent)
    : QIdentityProxyModel(parent), m_table(harekettable), m_source(new DatasetModel(harekettable, this)) {
    DatasetModel& m = *m_source;
    m.setReadOnly(true);
    m.addColumn(QStringLiteral("id"), QStringLiteral("S.No"));
    const int izin = m.addColumn(QStringLiteral("gecisdurum"), QStringLiteral("İzin"));
    // Picture only, except an undefined device.
    m.setFormatter(izin, [](const QVariant& v) {
        return v.toInt() == 3 ? QStringLiteral("Tanımsız Cihaz") : QString();
    });
    m.addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
    m.addColumn(QStringLiteral("isim"), QStringLiteral("Personel Adı Soyadı"));
    m.addColumn(QStringLiteral("tarih"), QStringLiteral("Tarih"));
    const int saat = m.addColumn(QStringLiteral("saat"), QStringLiteral("Saat"));
    m.setFormatter(saat, [](const QVariant& v) {
        const QTime t = v.toTime();
        // A real QTime shows as "HH:mm". Any other value is cut to its first five characters, so
        // "08:05:33" becomes "08:05".
        return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : v.toString().left(5);
    });
    const int kapi = m.addColumn(QStringLiteral("kapi_id"), QStringLiteral("Kapı"));
    // Without a door-group table no lookup is set on this column.
    if (kapigruptable) m.setLookup(kapi, kapigruptable, QStringLiteral("id"), QStringLiteral("kapi_adi"));
    const int cihaz = m.addColumn(QStringLiteral("cihaz"), QStringLiteral("Cihaz"));
    if (cihaztable) m.setLookup(cihaz, cihaztable, QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
    const int gc = m.addColumn(QStringLiteral("giris_cikis"), QStringLiteral("Gir/Çık"));
    // A passage without a direction shows nothing rather than its raw code.
    m.setFormatter(gc, [](const QVariant& v) {
        const int code = v.toInt();
        return code == Codes::Entry || code == Codes::Exit ? Codes::directionText(code) : QString();
    });
    const int onay = m.addColumn(QStringLiteral("gecis_tip"), QStringLiteral("Onay Şekli"));
    // Maps the stored passage-type codes to the names of their confirmation methods.
    m.setValueMap(onay, {{1, QStringLiteral("Parmak İzi")},
                         {2, QStringLiteral("Kart")},
                         {0, QStringLiteral("Şifre")},
                         {3, QStringLiteral("Yüz")}});
    const int aciklama = m.addColumn(QStringLiteral("durummesaj"), QStringLiteral("Açıklama"));
    m.setFormatter(aciklama, [](const QVariant& v) { return Codes::outcomeText(v.toInt()); });
    // The source is set only after every column is configured, so the proxy sees the finished
    // column set.
    setSourceModel(m_source);
}

// Measures the outcome text of every code and adds room for the picture and for padding. For
// example, if the widest text is 200 px, the result is 200 + 16 + 12 = 228.
int MovementGridModel::reasonWidth(const QFontMetrics& fm) {
    int widest = 0;
    for (int code = 1; code <= 30; ++code) // every outcome code has a number in this range
        widest = std::max(widest, fm.horizontalAdvance(Codes::outcomeText(code)));
    return widest + 16 /* picture */ + 12;
}

// Reads the unformatted value of the named column at the given row. It uses the dataset directly,
// which relies on the identity proxy keeping row numbers one to one with the dataset.
QVariant MovementGridModel::field(int row, const char* name) const {
    return m_table->value(row, QString::fromLatin1(name));
}

// Only the decoration, tooltip, foreground and font roles are decided here; every other role,
// including the display texts, comes from the source model.
QVariant MovementGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    switch (role) {
    case Qt::DecorationRole:
        switch (index.column()) {
        case Izin: {
            const int g = field(row, "gecisdurum").toInt();
            // Code 1 shows the allowed picture, codes 2 and 3 show the refused picture, and any
            // other code shows no picture.
            if (g == 1) return picture("izin");
            if (g == 2 || g == 3) return picture("izinsiz");
            return {};
        }
        case GirCik: {
            const int d = field(row, "giris_cikis").toInt();
            // Direction 1 shows the entry picture, 2 shows the exit picture, and any other value
            // shows nothing.
            return d == 1 ? QVariant(picture("giris")) : d == 2 ? QVariant(picture("cikisyon")) : QVariant();
        }
        case Aciklama: {
            const int code = field(row, "durummesaj").toInt();
            if (code == 1) return picture("izin");
            // Code 30 and any code without an outcome text show no picture; every other code apart
            // from 1 shows the refused picture.
            if (code == 30 || Codes::outcomeText(code).isEmpty()) return {};
            return picture("izinsiz");
        }
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // The whole text of a column that may be elided.
        switch (index.column()) {
        case Isim:
        case Kapi:
        case Cihaz:
        case Aciklama:
            return QIdentityProxyModel::data(index, Qt::DisplayRole);
        default:
            return {};
        }
    case Qt::ForegroundRole: {
        const MovementMonitor::RowStyle s = MovementMonitor::rowStyle(field(row, "gecisdurum").toInt());
        // An invalid colour from rowStyle returns an empty variant, so the view keeps its own text
        // colour.
        return s.text.isValid() ? QVariant(s.text) : QVariant();
    }
    case Qt::FontRole: {
        // Only rows whose style asks for bold get a font; the others keep the view's font.
        if (!MovementMonitor::rowStyle(field(row, "gecisdurum").toInt()).bold) return {};
        QFont f;
        f.setBold(true);
        return f;
    }
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
