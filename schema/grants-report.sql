-- Rights of the report tool's database user: read only. Placeholders as in grants-panel.sql:
--   sed -e 's/@DATABASE@/access/g' -e 's/@USER@/veltrana_report/g' -e 's/@HOST@/10.0.0.%/g' \
--       grants-report.sql | mariadb
-- The reports read passages, persons, visits, devices, the change history and, for --user, the operator's
-- row of `users` (its rights and personnel scope; the row is read whole). Nothing is written.
GRANT SELECT ON `@DATABASE@`.* TO '@USER@'@'@HOST@';
