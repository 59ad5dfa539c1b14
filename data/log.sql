-- log.mdb: the logging program's log database. Table log holds one record per QSO (times
-- UTC, frequencies MHz); locators and EntidadesDxcc are the statistics the maintenance
-- rebuilds from it. Only types the record repair can fill are used in log.

CREATE TABLE log (
    FechaHora DATETIME,           -- QSO start
    HoraFin DATETIME,             -- QSO end; NULL when not known
    Estacion TEXT,                -- worked station
    SOLOINDICATIVO TEXT,          -- its base callsign
    Frecuencia DOUBLE,
    FrecDown DOUBLE,              -- second (downlink) frequency; 0 when none
    Modo TEXT,
    TipoPropa TEXT,               -- propagation: "EME", "SAT", others terrestrial
    Locator TEXT,                 -- worked station's locator
    IndUsado TEXT,                -- own callsign used
    MiLocator TEXT,               -- own locator used
    Observacio TEXT,
    Completado TEXT,              -- "N..." or "?": not completed
    SWL BOOLEAN,
    CodDXCC SMALLINT,             -- 0 unknown
    ZonaCQ SMALLINT,
    ZonaITU SMALLINT,
    Continente TEXT,
    QSLManager TEXT,
    QSLR TEXT,                    -- QSL received: "D" direct, "B" bureau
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
    Diploma1 TEXT,
    Diploma2 TEXT,
    Diploma3 TEXT,
    Diploma4 TEXT,
    Diploma5 TEXT,
    Diploma6 TEXT,
    Diploma7 TEXT,
    Diploma8 TEXT,
    Diploma9 TEXT,
    Diploma10 TEXT,
    Diploma11 TEXT,
    Diploma12 TEXT,
    Diploma13 TEXT,
    Diploma14 TEXT,
    Diploma15 TEXT,
    Diploma16 TEXT,
    Diploma17 TEXT,
    Diploma18 TEXT,
    Diploma19 TEXT,
    Diploma20 TEXT,
    Diploma21 TEXT,
    Diploma22 TEXT,
    Diploma23 TEXT,
    Diploma24 TEXT,
    Diploma25 TEXT,
    Diploma26 TEXT,
    Diploma27 TEXT,
    Diploma28 TEXT,
    Diploma29 TEXT,
    Diploma30 TEXT
);
-- The newest QSO is read on every poll; a station's last locator by callsign.
CREATE INDEX logFechaHora ON log (FechaHora);
CREATE INDEX logEstacion ON log (Estacion);

-- Worked squares per band and propagation key ("E" EME, "S" satellite, "T" terrestrial).
CREATE TABLE locators (
    Banda TEXT,
    Locator TEXT,
    TipoPropa TEXT,
    NroQSOs INTEGER,
    NroConfirmaciones INTEGER
);
CREATE INDEX locatorsClave ON locators (Banda, Locator, TipoPropa);

-- Worked entities (code as text) per band, propagation key and mode.
CREATE TABLE EntidadesDxcc (
    Banda TEXT,
    DXCC TEXT,
    TipoPropa TEXT,
    NroQSOs INTEGER,
    Modo TEXT,
    NroConfirmaciones INTEGER
);
CREATE INDEX EntidadesDxccClave ON EntidadesDxcc (Banda, DXCC, TipoPropa, Modo);
