#!/usr/bin/env bash
# Regenerates the console's own pictures with ImageMagick (checked in; run by hand after a change).
set -euo pipefail
cd "$(dirname "$0")"
F=DejaVu-Sans-Bold
# Splash picture and its mask: white in the mask lets the desktop show through (rounded corners, soft edge).
convert -size 480x300 gradient:'#0b2a55'-'#1f6fb2' \
  -fill '#ffffff22' -draw 'circle 400,60 520,60' -fill '#ffffff18' -draw 'circle 60,280 200,280' \
  -fill white -stroke none -draw 'roundrectangle 40,70 100,170 8,8' -fill '#1f6fb2' -draw 'circle 88,122 92,122' \
  -fill white -draw 'rectangle 100,70 112,170' \
  -font $F -pointsize 34 -fill white -annotate +130+115 'Veltrana' \
  -font DejaVu-Sans -pointsize 20 -fill '#cfe3ff' -annotate +132+148 'Access Control' \
  -font DejaVu-Sans -pointsize 11 -fill '#cfe3ff' -annotate +40+280 'Kapı geçiş kontrol sistemi' \
  about.png
convert -size 480x300 xc:white -fill black -draw 'roundrectangle 4,4 475,295 28,28' -blur 0x3 aboutmask.png
# Central picture above the movement grid.
convert -size 1200x275 gradient:'#e9f1fb'-'#bcd6f2' \
  -fill '#1f6fb222' -draw 'circle 1050,40 1250,40' -fill '#1f6fb214' -draw 'circle 150,300 350,300' \
  -fill '#0b2a55' -draw 'roundrectangle 60,60 160,210 10,10' -fill '#e9f1fb' -draw 'circle 140,140 146,140' \
  -fill '#0b2a55' -draw 'rectangle 160,60 176,210' \
  -font $F -pointsize 48 -fill '#0b2a55' -annotate +210+135 'Veltrana Access Control' \
  -font DejaVu-Sans -pointsize 22 -fill '#1f4f86' -annotate +214+175 'Personel ve ziyaretçi geçişleri, canlı izleme' \
  central.png
# Login dialog picture (black background).
convert -size 420x120 xc:black -fill '#1f6fb2' -draw 'roundrectangle 20,22 70,98 6,6' \
  -fill black -draw 'circle 60,62 64,62' -fill '#1f6fb2' -draw 'rectangle 70,22 78,98' \
  -font $F -pointsize 30 -fill white -annotate +100+62 'Veltrana' \
  -font DejaVu-Sans -pointsize 16 -fill '#9cc3ee' -annotate +102+88 'Kullanıcı Giriş' login.png
# Icons, 48x48.
icon() { local out="${@: -1}"; convert -size 48x48 xc:none "${@:1:$#-1}" -depth 8 "PNG32:$out"; }
icon -fill '#1f6fb2' -draw 'roundrectangle 6,4 32,44 4,4' -fill white -draw 'circle 27,25 29,25' \
  -fill '#1f6fb2' -draw 'rectangle 32,4 36,44' app.png
icon -fill '#2e7d32' -draw 'circle 24,14 24,4' -draw 'roundrectangle 8,26 40,46 10,10' personel.png
icon -fill '#6a1b9a' -draw 'circle 18,14 18,5' -draw 'roundrectangle 4,26 32,46 9,9' \
  -fill '#ab47bc' -draw 'circle 34,18 34,10' -draw 'roundrectangle 22,30 46,46 8,8' ziyaretci.png
icon -fill '#f9a825' -draw 'circle 16,24 16,12' -draw 'rectangle 24,21 44,27' -draw 'rectangle 36,27 40,34' \
  -fill white -draw 'circle 14,24 14,20' yetki.png
icon -fill '#5d4037' -draw 'rectangle 10,4 38,46' -fill '#d7ccc8' -draw 'circle 32,26 34,26' kapi.png
icon -fill '#00838f' -draw 'roundrectangle 4,8 44,40 4,4' -fill white -draw 'rectangle 10,14 38,18' \
  -draw 'rectangle 10,22 30,26' -draw 'rectangle 10,30 34,34' pdks.png
icon -fill white -stroke '#455a64' -strokewidth 2 -draw 'rectangle 8,4 40,44' -stroke none -fill '#455a64' \
  -draw 'rectangle 14,30 18,38' -draw 'rectangle 22,20 26,38' -draw 'rectangle 30,12 34,38' rapor.png
icon -fill '#c62828' -draw 'roundrectangle 4,4 44,44 8,8' -stroke white -strokewidth 5 \
  -draw 'line 24,10 24,26' -fill none -draw 'arc 12,14 36,38 -50,230' cikis.png
icon -fill '#2e7d32' -draw 'circle 24,24 24,3' -stroke white -strokewidth 6 -fill none \
  -draw 'polyline 13,25 21,33 35,16' izin.png
icon -fill '#c62828' -draw 'circle 24,24 24,3' -stroke white -strokewidth 6 \
  -draw 'line 15,15 33,33' -draw 'line 33,15 15,33' izinsiz.png
icon -fill '#1565c0' -draw 'polygon 4,18 26,18 26,8 44,24 26,40 26,30 4,30' giris.png
icon -fill '#ef6c00' -draw 'polygon 44,18 22,18 22,8 4,24 22,40 22,30 44,30' cikisyon.png
