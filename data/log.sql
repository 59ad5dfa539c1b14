-- log.mdb: the logging program's log database. Table log holds one record per QSO (times
-- UTC, frequencies MHz); locators and EntidadesDxcc are the statistics the maintenance
-- rebuilds from it. Only types the record repair can fill are used in log.

CREATE TABLE log (
    FechaHora DATETIME,                 -- QSO start
    HoraFin DATETIME,                   -- QSO end; NULL when not known
    Estacion TEXT COLLATE NOCASE,       -- worked station
    SOLOINDICATIVO TEXT COLLATE NOCASE, -- its base callsign
    Frecuencia DOUBLE,
    FrecDown DOUBLE,                    -- second (downlink) frequency; 0 when none
    Modo TEXT COLLATE NOCASE,
    TipoPropa TEXT COLLATE NOCASE,      -- propagation: "EME", "SAT", others terrestrial
    Locator TEXT COLLATE NOCASE,        -- worked station's locator
    IndUsado TEXT COLLATE NOCASE,       -- own callsign used
    MiLocator TEXT COLLATE NOCASE,      -- own locator used
    Observacio TEXT COLLATE NOCASE,
    Completado TEXT COLLATE NOCASE,     -- "N..." or "?": not completed
    SWL BOOLEAN,
    CodDXCC SMALLINT,                   -- 0 unknown
    ZonaCQ SMALLINT,
    ZonaITU SMALLINT,
    Continente TEXT COLLATE NOCASE,
    QSLManager TEXT COLLATE NOCASE,
    QSLR TEXT COLLATE NOCASE,           -- QSL received: "D" direct, "B" bureau
    AZIMUTH SINGLE,
    ELEVACION SINGLE,
    DIRECT_QSLSDATE DATETIME,
    BURO_QSLSDATE DATETIME,
    LOTW_QSLSDATE DATETIME,
    EQSL_QSLSDATE DATETIME,
    DIRECT_QSLRDATE DATETIME,
    BURO_QSLRDATE DATETIME,
    LOTW_QSLRDATE DATETIME,
    EQSL_QSLRDATE DATETIME,
    -- Province (or reference) field of award n of the table Diplomas.
    Diploma1 TEXT COLLATE NOCASE,
    Diploma2 TEXT COLLATE NOCASE,
    Diploma3 TEXT COLLATE NOCASE,
    Diploma4 TEXT COLLATE NOCASE,
    Diploma5 TEXT COLLATE NOCASE,
    Diploma6 TEXT COLLATE NOCASE,
    Diploma7 TEXT COLLATE NOCASE,
    Diploma8 TEXT COLLATE NOCASE,
    Diploma9 TEXT COLLATE NOCASE,
    Diploma10 TEXT COLLATE NOCASE,
    Diploma11 TEXT COLLATE NOCASE,
    Diploma12 TEXT COLLATE NOCASE,
    Diploma13 TEXT COLLATE NOCASE,
    Diploma14 TEXT COLLATE NOCASE,
    Diploma15 TEXT COLLATE NOCASE,
    Diploma16 TEXT COLLATE NOCASE,
    Diploma17 TEXT COLLATE NOCASE,
    Diploma18 TEXT COLLATE NOCASE,
    Diploma19 TEXT COLLATE NOCASE,
    Diploma20 TEXT COLLATE NOCASE,
    Diploma21 TEXT COLLATE NOCASE,
    Diploma22 TEXT COLLATE NOCASE,
    Diploma23 TEXT COLLATE NOCASE,
    Diploma24 TEXT COLLATE NOCASE,
    Diploma25 TEXT COLLATE NOCASE,
    Diploma26 TEXT COLLATE NOCASE,
    Diploma27 TEXT COLLATE NOCASE,
    Diploma28 TEXT COLLATE NOCASE,
    Diploma29 TEXT COLLATE NOCASE,
    Diploma30 TEXT COLLATE NOCASE
);
-- The newest QSO is read on every poll; a station's last locator by callsign.
CREATE INDEX logFechaHora ON log (FechaHora);
CREATE INDEX logEstacion ON log (Estacion);

-- Worked squares per band and propagation key ("E" EME, "S" satellite, "T" terrestrial).
CREATE TABLE locators (
    Banda TEXT COLLATE NOCASE,
    Locator TEXT COLLATE NOCASE,
    TipoPropa TEXT COLLATE NOCASE,
    NroQSOs INTEGER,
    NroConfirmaciones INTEGER
);
CREATE INDEX locatorsClave ON locators (Banda, Locator, TipoPropa);

-- Worked entities (code as text) per band, propagation key and mode.
CREATE TABLE EntidadesDxcc (
    Banda TEXT COLLATE NOCASE,
    DXCC TEXT COLLATE NOCASE,
    TipoPropa TEXT COLLATE NOCASE,
    NroQSOs INTEGER,
    Modo TEXT COLLATE NOCASE,
    NroConfirmaciones INTEGER
);
CREATE INDEX EntidadesDxccClave ON EntidadesDxcc (Banda, DXCC, TipoPropa, Modo);
