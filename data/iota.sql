-- awards/iota.mdb: the IOTA award's island references.
-- "References" is an SQL keyword: statements write it quoted, [References] or "References".

CREATE TABLE "References" (
    Code TEXT,                    -- such as EU-004
    Description TEXT              -- island or group name
);
CREATE UNIQUE INDEX ReferencesCode ON "References" (Code);
