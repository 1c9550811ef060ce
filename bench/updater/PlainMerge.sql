-- The plain peer of the updater's merge, run by bench_updater on a copy of
-- the received library in the working directory, with the user's library
-- "db" beside it: both checked, the user's rows below the user-books node
-- with their descendants, their texts and the user's records carried in one
-- transaction, and the result checked again. Every integrity_check row must
-- read "ok".
PRAGMA journal_mode = DELETE;
PRAGMA synchronous = OFF;
PRAGMA integrity_check;
ATTACH DATABASE 'db' AS previous;
PRAGMA previous.integrity_check;
BEGIN IMMEDIATE;
CREATE TEMP TABLE owned AS
    WITH RECURSIVE own(rid, id) AS (
        SELECT rowid, id FROM previous.table1 WHERE Parent_ID = 12
        UNION
        SELECT t.rowid, t.id FROM previous.table1 t JOIN own ON t.Parent_ID = own.id)
    SELECT rid, id FROM own;
INSERT INTO main.table1
    SELECT * FROM previous.table1
    WHERE rowid IN (SELECT rid FROM temp.owned) AND id NOT IN (SELECT id FROM main.table1);
INSERT INTO main.table1Value
    SELECT * FROM previous.table1Value WHERE idText IN (SELECT id FROM temp.owned);
INSERT INTO main.table1Value
    SELECT * FROM previous.table1Value WHERE BookId IN (123, 124);
COMMIT;
DETACH DATABASE previous;
PRAGMA integrity_check;
