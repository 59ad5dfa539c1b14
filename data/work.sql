-- work.mdb: the logging program's scratch database; it keeps working data between steps
-- of its own and is only compacted by the maintenance.

CREATE TABLE Temporal (
    Clave TEXT COLLATE NOCASE,
    Valor LONGTEXT COLLATE NOCASE
);
