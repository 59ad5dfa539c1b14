-- direcc.mdb: the logging program's address book, one record per station. The
-- maintenance fills every empty field, so only types that take 0, false or text are used.

CREATE TABLE direcc (
    Indicativo TEXT,
    Nombre TEXT,
    Direccion TEXT,
    Ciudad TEXT,
    CodPostal TEXT,
    Provincia TEXT,
    Pais TEXT,
    Locator TEXT,
    Telefono TEXT,
    EMail TEXT,
    QSLManager TEXT,
    QSLDirecta BOOLEAN,           -- the station wants its cards direct
    NroQSOs INTEGER,
    FechaAlta DATETIME,
    Observaciones LONGTEXT
);
CREATE INDEX direccIndicativo ON direcc (Indicativo);
