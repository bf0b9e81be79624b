/*
 * Returns one batch of SQL inserts that the report suites run into a fresh test database before
 * their checks, so every expected row, count and total in them is worked out from these values.
 * The code tables give the names the reports print in place of ids, and the passages point at
 * persons by id.
 */
#pragma once

// A small site for the report tests: three companies, two departments, two sections, two door groups, three
// devices, five people and seven passages in November 2026.
#include "TestSupport.h"

#include <QString>

// Cases the tests lean on: person 5 has no section; cards '1050' and '200' sort after the
// zero-padded cards when compared as text; person 2's 09:00 passage is the only one with
// giris_izin 2; person 3's passage on 10 November lies outside the 1–5 November range most checks
// use.
inline QString reportFixtureSql() {
    return QStringLiteral(
        "insert into kodlar_sirket (id, aciklama) values (1, 'Alfa'), (2, 'Beta'), (3, 'Gama');"
        "insert into kodlar_departman (id, aciklama) values (1, 'Üretim'), (2, 'Ar-Ge');"
        "insert into kodlar_bolum (id, aciklama) values (1, 'Montaj'), (2, 'Yazılım');"
        "insert into kapi_gruplari (id, kapi_adi) values (1, 'Ana Giriş'), (2, 'Depo');"
        "insert into cihazlar (cihazno, cihazadi, kapi_grubu) values (1, 'Turnike 1', 1), (2, 'Turnike 2', "
        "1),"
        " (3, 'Depo Kapısı', 2);"
        "insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod, departman_kod, bolum_kod, "
        "unvani)"
        " values (1, '00101', 'AHMET', 'YILMAZ', 1, 1, 1, 'Usta'), (2, '00102', 'AYŞE', 'DEMİR', 2, 2, 1, "
        "NULL),"
        " (3, '00103', 'CAN', 'ÖZ', 1, 2, 1, NULL), (4, '1050', 'deniz', 'kara', 3, 1, 2, NULL),"
        " (5, '200', 'EMRE', 'AK', 1, 1, NULL, NULL);"
        "insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, kapi, giris_cikis,"
        " gecis_tip) values"
        " (1, '2026-11-02', '08:00:00', 1, 1, 1, 1, 2), (1, '2026-11-02', '17:00:00', 1, 2, 1, 2, 2),"
        " (1, '2026-11-03', '08:05:00', 1, 1, 1, 1, 1), (2, '2026-11-02', '08:10:00', 1, 1, 1, 1, 2),"
        " (2, '2026-11-02', '09:00:00', 2, 3, 2, 1, 2), (3, '2026-11-03', '10:00:00', 1, 3, 2, 1, 0),"
        " (3, '2026-11-10', '10:00:00', 1, 3, 2, 1, 2)");
}
