/*
 * Checks the text helpers that write records: date and time formatting, padded numbers,
 * hexadecimal card codes, splitting text into pieces, and card number text. Each data-driven slot
 * lists its rows in a _data function and compares the helper's output with the expected string.
 * The card number rows also check that the text and qint64 overloads of kartno_yaz agree.
 */
#include "core/recording/TextFunctions.h"

#include <QTest>

class TstText : public QObject {
    Q_OBJECT
private slots:
    void dateAndTime() {
        // Month and day are not zero-padded, so 5 March 2009 gives 2009-3-5.
        QCOMPARE(tarih_yaz(QDate(2009, 3, 5)), QStringLiteral("2009-3-5"));
        QCOMPARE(tarih_yaz(QDate(2026, 12, 31)), QStringLiteral("2026-12-31"));
        // Seconds are always written as 00, so 14:05:59 gives 14:05:00; milliseconds are dropped
        // too.
        QCOMPARE(saat_yaz(QTime(14, 5, 59)), QStringLiteral("14:05:00"));
        QCOMPARE(saat_yaz(QTime(0, 0, 0)), QStringLiteral("00:00:00"));
        QCOMPARE(saat_yaz(QTime(23, 59, 59, 999)), QStringLiteral("23:59:00"));
    }

    void sayi_yaz_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        // pad 1 pads on the left, 2 on the right and 0 not at all; zero picks '0' rather than a
        // blank as the fill.
        QTest::addColumn<int>("pad");
        QTest::addColumn<bool>("zero");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("enrolment 123, width 5") << 5 << 0 << 1 << true << 123.0 << "00123";
        // A value wider than width keeps its rightmost digits when padding is on: 1234567 at width
        // 5 gives 34567, while pad kind 0 keeps all of 12345.
        QTest::newRow("enrolment 1234567 keeps rightmost") << 5 << 0 << 1 << true << 1234567.0 << "34567";
        QTest::newRow("blank left pad") << 4 << 0 << 1 << false << 7.0 << "   7";
        QTest::newRow("right pad") << 4 << 0 << 2 << false << 7.0 << "7   ";
        QTest::newRow("no pad kind") << 2 << 0 << 0 << true << 12345.0 << "12345";
        // Decimals are cut, not rounded: 3.149 with 2 decimals gives 3.14.
        QTest::newRow("decimals truncated") << 0 << 2 << 0 << false << 3.149 << "3.14";
        QTest::newRow("zero") << 3 << 0 << 1 << true << 0.0 << "000";
    }
    void sayi_yaz() {
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(int, pad);
        QFETCH(bool, zero);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(::sayi_yaz(width, decimals, pad, zero, value), expected);
    }

    void hexkart_yaz_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // Read as hexadecimal and written in decimal, zero-padded to width 10: 0xABCD is 43981.
        QTest::newRow("0000ABCD") << "0000ABCD"
                                  << "0000043981";
        QTest::newRow("00ABCDEF12") << "00ABCDEF12"
                                    << "2882400018";
        // Of 1A2B3C4D5E6F, only 2B3C4D5E6F is read.
        QTest::newRow("only the last ten characters") << "1A2B3C4D5E6F"
                                                      << "5695297135";
        QTest::newRow("lower case") << "abcd"
                                    << "0000043981";
        // G counts as 0, so 1G is read as 0x10, which is 16.
        QTest::newRow("other characters count as 0") << "1G"
                                                     << "0000000016";
    }
    void hexkart_yaz() {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(::hexkart_yaz(code, QStringLiteral("0"), 10), expected);
    }

    void pieces() {
        // Pieces are numbered from 0; an index past the last piece or below 0 gives a null string.
        QCOMPARE(parca_al(QStringLiteral("a,b,c"), QStringLiteral(","), 1), QStringLiteral("b"));
        QCOMPARE(parca_al(QStringLiteral("a,b,c"), QStringLiteral(","), 3), QString());
        QCOMPARE(parca_al(QStringLiteral("a,b,c"), QStringLiteral(","), -1), QString());
        // A trailing empty piece is not counted, but an empty one between separators is: a,b, has
        // 2 pieces and a,,b has 3.
        QCOMPARE(parca_sayisi(QStringLiteral("a,b,"), QStringLiteral(",")), 2);
        QCOMPARE(parca_sayisi(QStringLiteral("a,,b"), QStringLiteral(",")), 3);
        QCOMPARE(parca_sayisi(QString(), QStringLiteral(",")), 0);
        // Line breaks split too: CR, LF and CRLF.
        QCOMPARE(parca_al(QStringLiteral("a\r\nb\rc\nd"), QStringLiteral(","), 3), QStringLiteral("d"));
        QCOMPARE(parca_sayisi(QStringLiteral("a\r\nb"), QStringLiteral(",")), 2);
        // This overload takes two separators and either one splits: 1;2|3 has 3 at index 2.
        QCOMPARE(parca_al(QStringLiteral("1;2|3"), QStringLiteral(";"), QStringLiteral("|"), 2),
                 QStringLiteral("3"));
    }

    void cardNumberText_data() {
        QTest::addColumn<QString>("enrolment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << "123"
                                << "00123";
        QTest::newRow("cut") << "1234567"
                             << "34567";
        QTest::newRow("negative") << "-5"
                                  << "?????";
        QTest::newRow("not a number") << "12a"
                                      << "?????";
        QTest::newRow("empty") << ""
                               << "?????";
        QTest::newRow("quote") << "1'"
                               << "?????";
        QTest::newRow("fraction") << "12.5"
                                  << "?????";
        QTest::newRow("exponent") << "1e5"
                                  << "?????";
        QTest::newRow("sign") << "+123"
                              << "?????";
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣") << "?????";
        QTest::newRow("blanks around") << " 123 "
                                       << "00123";
        QTest::newRow("zero") << "0"
                              << "00000";
        // Numbers a double cannot hold exactly keep their last digits exactly.
        QTest::newRow("16 digits") << "1234567890123457"
                                   << "23457";
        // 2^53 + 1 cannot be held exactly by a double, yet its last digits 40993 come out exactly.
        QTest::newRow("2^53 + 1") << "9007199254740993"
                                  << "40993";
        QTest::newRow("18 digits") << "999999999999999999"
                                   << "99999";
        // The largest value a qint64 holds still counts as a number.
        QTest::newRow("19 digits, int64 max") << "9223372036854775807"
                                              << "75807";
        QTest::newRow("2^31") << "2147483648"
                              << "83648";
        QTest::newRow("2^32") << "4294967296"
                              << "67296";
        // Beyond the integer's range the text is not a number: its last digits are nobody's card.
        QTest::newRow("19 digits, int64 max + 1") << "9223372036854775808"
                                                  << "?????";
        QTest::newRow("20 digits, beyond int64") << "18446744073709551617"
                                                 << "?????";
        QTest::newRow("23 digits") << "99999999999999999999999"
                                   << "?????";
        QTest::newRow("23 digits, negative") << "-99999999999999999999999"
                                             << "?????";
        // Leading zeros do not count against the range: 30 digits whose value fits in a qint64
        // still give 75807.
        QTest::newRow("20 digits, leading zeros") << "00000000000000000042"
                                                  << "00042";
        QTest::newRow("30 digits, leading zeros") << "000000000009223372036854775807"
                                                  << "75807";
        QTest::newRow("-0") << "-0"
                            << "?????";
    }
    void cardNumberText() {
        QFETCH(QString, enrolment);
        QFETCH(QString, expected);
        QCOMPARE(kartno_yaz(enrolment, 5), expected);
        bool fits = false;
        const qint64 n = enrolment.trimmed().toLongLong(&fits);
        if (fits && n >= 0 && expected != QLatin1String("?????")) // the number form agrees
            QCOMPARE(kartno_yaz(n, 5), expected);
        QCOMPARE(kartno_yaz(qint64(-1), 5), QStringLiteral("?????"));
    }

    // Other widths: KartNoUzunluk 10 keeps ten digits of a 19-digit number; a 20-digit one is no number.
    void cardNumberWidths() {
        QCOMPARE(kartno_yaz(QStringLiteral("1234567890123456789"), 10), QStringLiteral("0123456789"));
        QCOMPARE(kartno_yaz(QStringLiteral("12345678901234567890"), 10), QStringLiteral("?????"));
        QCOMPARE(kartno_yaz(QStringLiteral("99999999999999999999999"), 16), QStringLiteral("?????"));
        // Width 16 keeps all sixteen digits of 2^53 + 1 through both overloads, with none lost to
        // a double.
        QCOMPARE(kartno_yaz(QStringLiteral("9007199254740993"), 16), QStringLiteral("9007199254740993"));
        QCOMPARE(kartno_yaz(qint64(9007199254740993LL), 16), QStringLiteral("9007199254740993"));
        QCOMPARE(kartno_yaz(QStringLiteral("77"), 8), QStringLiteral("00000077"));
    }
};

QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
