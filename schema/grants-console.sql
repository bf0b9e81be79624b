-- Rights of the console's database user. Placeholders as in grants-panel.sql:
--   sed -e 's/@DATABASE@/access/g' -e 's/@USER@/veltrana_console/g' -e 's/@HOST@/10.0.0.%/g' \
--       grants-console.sql | mariadb
-- The console administers the whole database: every window edits its tables (DELETE included), it
-- upgrades an older schema itself (CREATE, ALTER, INDEX), empties the live movement list at every
-- connection and rebuilds tables with TRUNCATE (DROP), and its SQL console runs what an operator with
-- full rights types. TRIGGER: it makes the triggers that write the change history of every recorded table.
-- All of it stays inside this one database: no right on other databases, no GRANT
-- OPTION, no server administration (FILE, PROCESS, SUPER, SHUTDOWN).
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, INDEX, DROP, TRIGGER ON `@DATABASE@`.* TO '@USER@'@'@HOST@';
