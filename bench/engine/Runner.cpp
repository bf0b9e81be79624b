/*
 * Runs generated decisions through the GecisKontrol engine against a seeded database and times
 * each one, and, through a database monitor, each SQL statement inside it. markSeeded records the
 * highest passage ids once seeding is done. reset deletes every passage above those ids and
 * rebuilds the movements table, so the warm-up and the measured pass both start from the seeded
 * data. run drives a fresh engine whose clock returns the current decision's own timestamp, and it
 * collects one Sample and one kind per measured decision into RunResult, which Stats then
 * summarises. markSeeded must be called before the first reset or run.
 */
#include "Runner.h"

#include "core/decision/DeviceAnswer.h"
#include "core/recording/EngineSql.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {

// The benchmark has no devices: answers are only counted.
class CountingAnswer : public DeviceAnswer {
public:
    // Incremented once per device answer the engine sends, so a run's answer count could be read
    // here; run itself never reads it.
    int answers = 0;
    void cihazagonder(int, int, const QString&, const QString&) override { ++answers; }
};

AccessSettings benchSettings() {
    AccessSettings s;
    s.cihazmodel = 0; // the console serves ZK terminals: repeat filter on, names with the visitor suffix
    return s;
}

} // namespace

// Takes the vector by value, so sorting never reorders the caller's data. For an even count the
// median averages the two middle values: 1, 2, 3 and 4 ms give 2.5 ms. An empty set returns n = 0
// with every figure left at 0.
Stats Stats::of(QVector<qint64> nanos) {
    Stats s;
    s.n = int(nanos.size());
    if (nanos.isEmpty()) return s;
    std::sort(nanos.begin(), nanos.end());
    auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    const int n = s.n;
    s.medianMs = n % 2 ? ms(nanos[n / 2]) : (ms(nanos[n / 2 - 1]) + ms(nanos[n / 2])) / 2;
    // Nearest-rank 99th percentile: for n = 200, ceil(198) - 1 gives index 197; for n = 1, the max
    // with 0 keeps the index at 0.
    s.p99Ms = ms(nanos[std::max(0, int(std::ceil(0.99 * n)) - 1)]);
    double sum = 0;
    for (qint64 v : nanos)
        sum += double(v);
    // Sums in nanoseconds as doubles and converts once, so no per-value rounding to milliseconds
    // builds up.
    s.meanMs = sum / n / 1e6;
    s.maxMs = ms(nanos.last());
    return s;
}

Stats RunResult::total() const {
    QVector<qint64> v;
    v.reserve(samples.size());
    for (const Sample& s : samples)
        v << s.nanos;
    return Stats::of(v);
}

// run appends to kinds and samples in the same step, so equal indices describe the same decision.
Stats RunResult::ofKind(Decision::Kind kind) const {
    QVector<qint64> v;
    for (int i = 0; i < samples.size(); ++i)
        if (kinds[i] == kind) v << samples[i].nanos;
    return Stats::of(v);
}

// The first needle the SQL contains wins, so a statement matching several needles takes the
// earliest name in the table. An unmatched statement is keyed by its first 60 characters after
// whitespace is collapsed, so each distinct text gets its own row in the per-statement table.
QString statementName(const QString& sql) {
    static const std::pair<const char*, const char*> names[] = {
        {"from cihazlar as c left join", "device and door group"},
        {"from personel_kartlari", "person by card"},
        {"from ozel_izinler", "special permission"},
        {"girisplan_tip=\"1\"", "special permission: count"},
        {"from kapi_yetkileri", "group matrix row"},
        {"from gun_detay", "daily plan window"},
        {"girisplan_tip=\"0\"", "window: count today"},
        {"`personel_giriscikis` as g", "antipassback: last passage"},
        {"from kartlar", "visitor card"},
        {"ziyaretci_kartlari as zk", "open visit"},
        {"from z_kapiyetkileri", "visitor door permission"},
        {"insert into personel_giriscikis", "insert personel_giriscikis"},
        {"insert into ziyaretci_giriscikis", "insert ziyaretci_giriscikis"},
        {"insert into hareketler", "insert hareketler"},
        {"count(*) as n from hareketler", "bound hareketler: count"},
        {"delete from hareketler", "bound hareketler: delete"},
        {"information_schema", "face column present?"},
    };
    for (const auto& [needle, name] : names)
        if (sql.contains(QLatin1String(needle))) return QString::fromLatin1(name);
    return sql.simplified().left(60);
}

bool Runner::markSeeded(QString* error) {
    // coalesce makes an empty table report 0, so a later reset then deletes every row in that
    // table.
    const SqlResult p = m_db.exec(QStringLiteral("select coalesce(max(id), 0) from personel_giriscikis"));
    const SqlResult v = m_db.exec(QStringLiteral("select coalesce(max(id), 0) from ziyaretci_giriscikis"));
    if (!p.ok || !v.ok || p.rows.isEmpty() || v.rows.isEmpty()) {
        *error = QStringLiteral("reading the seeded ids: ") + (p.ok ? v.error : p.error);
        return false;
    }
    m_passageMax = p.rows.first().value(0).toLongLong();
    m_visitorPassageMax = v.rows.first().value(0).toLongLong();
    return true;
}

bool Runner::reset(QString* error) {
    // Deletes only rows whose id is above the seeded maximum: with a seeded max of 50000, ids
    // 50001 and up, which the runs inserted, go away.
    for (const auto& [table, max] : {std::pair{"personel_giriscikis", m_passageMax},
                                     std::pair{"ziyaretci_giriscikis", m_visitorPassageMax}}) {
        const SqlResult r =
            m_db.exec(QStringLiteral("delete from %1 where id > ?").arg(QLatin1String(table)), {max});
        if (!r.ok) {
            *error = QStringLiteral("resetting %1: %2").arg(QLatin1String(table), r.error);
            return false;
        }
    }
    // The movements table is truncated and refilled, not trimmed by id.
    return m_site.resetMovements(m_db, error);
}

RunResult Runner::run(const QString& label, GecisKontrol::Mode mode, const QVector<Decision>& decisions,
                      int warmup, QString* error) {
    RunResult result;
    result.label = label;
    result.mode = mode;
    QTextStream err(stderr);
    CountingAnswer answers;
    QDateTime now;
    // Shared by the warm-up and the measured pass; only a measured pass installs the monitor,
    // records samples and sets seconds.
    auto decideAll = [&](GecisKontrol& engine, int count, bool measure) {
        QElapsedTimer timer;
        qint64 last = 0;
        int monitorHandle = 0;
        if (measure) {
            // Each statement's share: time since the previous statement ended (or the decision began).
            monitorHandle = m_db.addMonitor([&](const QString& sql, const QString& failure) {
                const qint64 at = timer.nsecsElapsed();
                result.statements[statementName(sql)] << at - last;
                last = at;
                if (!failure.isEmpty()) {
                    ++result.failures;
                    if (result.failureTexts.size() < 5)
                        result.failureTexts << failure + QStringLiteral(" | ") + sql.simplified();
                }
            });
        }
        QElapsedTimer wall;
        wall.start();
        // Progress goes out every tenth of the run: 600 decisions print every 60; fewer than 10
        // print every decision.
        const int step = std::max(1, count / 10);
        for (int i = 0; i < count; ++i) {
            const Decision& d = decisions[i];
            // Set before the call because the engine's clock lambda returns now, so the engine
            // sees the decision's own timestamp rather than wall time.
            now = d.at;
            Sample s;
            timer.start();
            // Restarting both timer and last per decision makes the first statement's share count
            // from the start of the decision.
            last = 0;
            try {
                engine.gecis_kontrol(d.card, d.device, d.verify, d.direction);
            } catch (const SqlError& e) {
                // In a measured pass the monitor has already counted the failed statement, so
                // counting it again here would count it twice.
                if (!measure) ++result.failures; // the monitor counts it during measured runs
                if (result.failureTexts.size() < 5)
                    result.failureTexts << e.message() + QStringLiteral(" | ") + e.sql();
            }
            s.nanos = timer.nsecsElapsed();
            if (!measure) continue;
            const DecisionTrace& t = engine.lastTrace();
            s.suppressed = t.suppressed;
            s.answered = t.answered;
            s.outcome = t.outcome;
            s.permission = t.permission;
            s.planType = t.planType;
            s.planId = t.planId;
            result.samples << s;
            result.kinds << d.kind;
            if ((i + 1) % step == 0)
                err << "  " << label << ": " << (i + 1) << "/" << count << " decisions\r" << Qt::flush;
        }
        if (measure) {
            // Wall time covers the whole measured loop, including copying traces and printing
            // progress, so perSecond is somewhat lower than the summed sample times imply.
            result.seconds = double(wall.nsecsElapsed()) / 1e9;
            m_db.removeMonitor(monitorHandle);
            err << "  " << label << ": " << count << " decisions in "
                << QString::number(result.seconds, 'f', 1) << " s          \n"
                << Qt::flush;
        }
    };

    if (warmup > 0) {
        // Reset before the warm-up and again before the measured pass, so passages inserted during
        // the warm-up cannot change the measured decisions.
        if (!reset(error)) return result;
        GecisKontrol engine(m_db, benchSettings(), mode, &answers);
        engine.setClock([&] { return now; });
        // The warm-up replays the first decisions of the same list, capped at the list's length.
        decideAll(engine, std::min(warmup, int(decisions.size())), false);
    }
    if (!reset(error)) return result;
    GecisKontrol engine(m_db, benchSettings(), mode, &answers);
    engine.setClock([&] { return now; });
    decideAll(engine, int(decisions.size()), true);
    return result;
}
