-- tablas.mdb: the logging program's shared tables. Language texts (one table per
-- built-in language), URL templates, country resolution (Paises, Exceptions, CallBook),
-- DXCC entities and the province-award locator table, plus the reference data of the
-- statistics rebuild (Bandas, Diplomas).

-- Memo fields are declared LONGTEXT: the engine takes it as a Memo, and unlike MEMO it
-- gives the column SQLite's text affinity, so a text such as "007" is kept as written.

-- Language texts by key. Nombre is the key; Texto the text.
CREATE TABLE Espanyol (Nombre TEXT COLLATE NOCASE NOT NULL, Texto LONGTEXT COLLATE NOCASE);
CREATE TABLE Ingles (Nombre TEXT COLLATE NOCASE NOT NULL, Texto LONGTEXT COLLATE NOCASE);
CREATE TABLE Catalan (Nombre TEXT COLLATE NOCASE NOT NULL, Texto LONGTEXT COLLATE NOCASE);
CREATE UNIQUE INDEX EspanyolNombre ON Espanyol (Nombre);
CREATE UNIQUE INDEX InglesNombre ON Ingles (Nombre);
CREATE UNIQUE INDEX CatalanNombre ON Catalan (Nombre);

-- URL templates by key, with placeholders such as %%callsign%%.
CREATE TABLE URL (Nombre TEXT COLLATE NOCASE NOT NULL, Texto LONGTEXT COLLATE NOCASE);
CREATE UNIQUE INDEX URLNombre ON URL (Nombre);

-- Prefix patterns. Indicat is a pattern ("#" digit, "@" letter, "?" any, "*" the rest,
-- "*/X" a suffix) or a whole callsign; Equiv redirects to another callsign template.
-- Longitudes are east positive.
CREATE TABLE Paises (
    Indicat TEXT COLLATE NOCASE,  -- up to 14 characters
    Equiv TEXT COLLATE NOCASE,    -- up to 7
    DXCC TEXT COLLATE NOCASE,     -- entity designator, up to 7
    CQ TEXT COLLATE NOCASE,       -- CQ zone, up to 14
    Contin TEXT COLLATE NOCASE,   -- continent, 2
    Latitud DOUBLE,
    Longitud DOUBLE,
    ITU TEXT COLLATE NOCASE,      -- ITU zone, up to 14
    NomArea TEXT COLLATE NOCASE,  -- area name, up to 22
    Codigo SMALLINT               -- DXCC entity code
);
-- The rows of one first letter are read with Indicat LIKE 'E%'; SQLite's LIKE ignores
-- ASCII case, so only a NOCASE index serves it.
CREATE INDEX PaisesIndicat ON Paises (Indicat COLLATE NOCASE);
CREATE INDEX PaisesDXCC ON Paises (DXCC);
CREATE INDEX PaisesCodigo ON Paises (Codigo);

-- Callsigns whose entity differs from what their prefix says, valid until End
-- (NULL: open-ended). CQZ 0 and an empty Cont mean "take it from Paises".
CREATE TABLE Exceptions (
    Call TEXT COLLATE NOCASE,
    End DATETIME,
    DXCC SMALLINT,
    CQZ SMALLINT,
    Cont TEXT COLLATE NOCASE,
    Lat DOUBLE,
    Lon DOUBLE
);
CREATE INDEX ExceptionsCall ON Exceptions (Call);

-- A station's locator and the date it was recorded.
CREATE TABLE CallBook (
    indicativo TEXT COLLATE NOCASE,
    locator TEXT COLLATE NOCASE,
    FechAct DATETIME
);
CREATE INDEX CallBookIndicativo ON CallBook (indicativo);

-- DXCC entities. FechaAlta/FechaBaja: from when and until when the entity counts
-- (the zero date 1899-12-30 00:00:00 as FechaBaja: still valid).
CREATE TABLE DXCC (
    Codigo SMALLINT NOT NULL,
    Prefijo TEXT COLLATE NOCASE,
    Nombre TEXT COLLATE NOCASE,
    FechaAlta DATETIME,
    FechaBaja DATETIME
);
CREATE UNIQUE INDEX DXCCCodigo ON DXCC (Codigo);

-- Spanish province award: each row is the highest 6-character locator of a range that
-- lies in one province; the province of a locator is that of the first row not below it
-- when both share the 4-character square.
CREATE TABLE TPEA (
    TPEA_LOC TEXT COLLATE NOCASE,
    TPEA_PRO TEXT COLLATE NOCASE
);
CREATE INDEX TPEALoc ON TPEA (TPEA_LOC);

-- Band table of the statistics: name and limits in MHz, both limits inside the band.
CREATE TABLE Bandas (
    Orden SMALLINT NOT NULL,
    Nombre TEXT COLLATE NOCASE,
    Desde DOUBLE,
    Hasta DOUBLE
);
CREATE UNIQUE INDEX BandasOrden ON Bandas (Orden);

-- Award names by number; award n keeps its province field in log.Diploma<n>.
CREATE TABLE Diplomas (
    Numero SMALLINT NOT NULL,
    Nombre TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX DiplomasNumero ON Diplomas (Numero);
