-- awards/iota.mdb: the IOTA award's island references.
-- "References" is an SQL keyword: statements write it quoted, [References] or "References".

CREATE TABLE "References" (
    Code TEXT COLLATE NOCASE,       -- such as EU-004
    Description TEXT COLLATE NOCASE -- island or group name
);
CREATE UNIQUE INDEX ReferencesCode ON "References" (Code);
