-- direcc.mdb: the logging program's address book, one record per station. The
-- maintenance fills every empty field, so only types that take 0, false or text are used.

CREATE TABLE direcc (
    Indicativo TEXT COLLATE NOCASE,
    Nombre TEXT COLLATE NOCASE,
    Direccion TEXT COLLATE NOCASE,
    Ciudad TEXT COLLATE NOCASE,
    CodPostal TEXT COLLATE NOCASE,
    Provincia TEXT COLLATE NOCASE,
    Pais TEXT COLLATE NOCASE,
    Locator TEXT COLLATE NOCASE,
    Telefono TEXT COLLATE NOCASE,
    EMail TEXT COLLATE NOCASE,
    QSLManager TEXT COLLATE NOCASE,
    QSLDirecta BOOLEAN,           -- the station wants its cards direct
    NroQSOs INTEGER,
    FechaAlta DATETIME,
    Observaciones LONGTEXT COLLATE NOCASE
);
CREATE INDEX direccIndicativo ON direcc (Indicativo);
