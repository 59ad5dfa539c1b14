-- config.mdb: the logging program's configuration database. One record per table.
-- Bralto reads Configuracion (language, display options, own station, print formats),
-- keeps its own settings record in Bralto and its window state in Configuracion2;
-- Pexwin keeps its fields in Configuracion2 too and checks Version.
-- Declared types give the field types; dates are "YYYY-MM-DD HH:MM:SS" text, Booleans 0/1.

CREATE TABLE Configuracion (
    Idioma SMALLINT,                         -- 1 Espanyol, 2 Ingles, 3 Catalan, 4 user language; 999 not chosen yet
    FicIdioma TEXT COLLATE NOCASE,           -- path of the user language database (language 4)
    BarrarCero BOOLEAN,                      -- show the digit zero of callsigns as a slashed zero
    SenyalAcustica SMALLINT,                 -- button beeps: 0 all, 1 OK and Cancel, 2 OK only, 3 none
    SacarAvCallb BOOLEAN,                    -- show Bralto's exit notice
    IndicativoPrincipal TEXT COLLATE NOCASE, -- own callsign
    Locator TEXT COLLATE NOCASE,             -- own locator
    Nombre TEXT COLLATE NOCASE,              -- own name and secondary address (print samples)
    DirSecLinea1 TEXT COLLATE NOCASE,
    DirSecLinea2 TEXT COLLATE NOCASE,
    DirSecLinea3 TEXT COLLATE NOCASE,
    DirSecPais TEXT COLLATE NOCASE,
    -- Envelope format: per print line (Indicativo, Nombre, Linea1..3, Pais) eight attributes,
    -- in the order the envelope dialog reads them by position.
    CIDIndicativoYdImpr BOOLEAN,
    CIDIndicativoFontName TEXT COLLATE NOCASE,
    CIDIndicativoFontSize SINGLE,
    CIDIndicativoFontBold BOOLEAN,
    CIDIndicativoFontItalic BOOLEAN,
    CIDIndicativoFontUnderline BOOLEAN,
    CIDIndicativoFontStrikethru BOOLEAN,
    CIDIndicativoFontColor INTEGER,
    CIDNombreYdImpr BOOLEAN,
    CIDNombreFontName TEXT COLLATE NOCASE,
    CIDNombreFontSize SINGLE,
    CIDNombreFontBold BOOLEAN,
    CIDNombreFontItalic BOOLEAN,
    CIDNombreFontUnderline BOOLEAN,
    CIDNombreFontStrikethru BOOLEAN,
    CIDNombreFontColor INTEGER,
    CIDLinea1YdImpr BOOLEAN,
    CIDLinea1FontName TEXT COLLATE NOCASE,
    CIDLinea1FontSize SINGLE,
    CIDLinea1FontBold BOOLEAN,
    CIDLinea1FontItalic BOOLEAN,
    CIDLinea1FontUnderline BOOLEAN,
    CIDLinea1FontStrikethru BOOLEAN,
    CIDLinea1FontColor INTEGER,
    CIDLinea2YdImpr BOOLEAN,
    CIDLinea2FontName TEXT COLLATE NOCASE,
    CIDLinea2FontSize SINGLE,
    CIDLinea2FontBold BOOLEAN,
    CIDLinea2FontItalic BOOLEAN,
    CIDLinea2FontUnderline BOOLEAN,
    CIDLinea2FontStrikethru BOOLEAN,
    CIDLinea2FontColor INTEGER,
    CIDLinea3YdImpr BOOLEAN,
    CIDLinea3FontName TEXT COLLATE NOCASE,
    CIDLinea3FontSize SINGLE,
    CIDLinea3FontBold BOOLEAN,
    CIDLinea3FontItalic BOOLEAN,
    CIDLinea3FontUnderline BOOLEAN,
    CIDLinea3FontStrikethru BOOLEAN,
    CIDLinea3FontColor INTEGER,
    CIDPaisYdImpr BOOLEAN,
    CIDPaisFontName TEXT COLLATE NOCASE,
    CIDPaisFontSize SINGLE,
    CIDPaisFontBold BOOLEAN,
    CIDPaisFontItalic BOOLEAN,
    CIDPaisFontUnderline BOOLEAN,
    CIDPaisFontStrikethru BOOLEAN,
    CIDPaisFontColor INTEGER,
    CIDOrientacion BOOLEAN,                  -- true: landscape envelope
    -- Label format, same layout.
    CIEDIndicativoYdImpr BOOLEAN,
    CIEDIndicativoFontName TEXT COLLATE NOCASE,
    CIEDIndicativoFontSize SINGLE,
    CIEDIndicativoFontBold BOOLEAN,
    CIEDIndicativoFontItalic BOOLEAN,
    CIEDIndicativoFontUnderline BOOLEAN,
    CIEDIndicativoFontStrikethru BOOLEAN,
    CIEDIndicativoFontColor INTEGER,
    CIEDNombreYdImpr BOOLEAN,
    CIEDNombreFontName TEXT COLLATE NOCASE,
    CIEDNombreFontSize SINGLE,
    CIEDNombreFontBold BOOLEAN,
    CIEDNombreFontItalic BOOLEAN,
    CIEDNombreFontUnderline BOOLEAN,
    CIEDNombreFontStrikethru BOOLEAN,
    CIEDNombreFontColor INTEGER,
    CIEDLinea1YdImpr BOOLEAN,
    CIEDLinea1FontName TEXT COLLATE NOCASE,
    CIEDLinea1FontSize SINGLE,
    CIEDLinea1FontBold BOOLEAN,
    CIEDLinea1FontItalic BOOLEAN,
    CIEDLinea1FontUnderline BOOLEAN,
    CIEDLinea1FontStrikethru BOOLEAN,
    CIEDLinea1FontColor INTEGER,
    CIEDLinea2YdImpr BOOLEAN,
    CIEDLinea2FontName TEXT COLLATE NOCASE,
    CIEDLinea2FontSize SINGLE,
    CIEDLinea2FontBold BOOLEAN,
    CIEDLinea2FontItalic BOOLEAN,
    CIEDLinea2FontUnderline BOOLEAN,
    CIEDLinea2FontStrikethru BOOLEAN,
    CIEDLinea2FontColor INTEGER,
    CIEDLinea3YdImpr BOOLEAN,
    CIEDLinea3FontName TEXT COLLATE NOCASE,
    CIEDLinea3FontSize SINGLE,
    CIEDLinea3FontBold BOOLEAN,
    CIEDLinea3FontItalic BOOLEAN,
    CIEDLinea3FontUnderline BOOLEAN,
    CIEDLinea3FontStrikethru BOOLEAN,
    CIEDLinea3FontColor INTEGER,
    CIEDPaisYdImpr BOOLEAN,
    CIEDPaisFontName TEXT COLLATE NOCASE,
    CIEDPaisFontSize SINGLE,
    CIEDPaisFontBold BOOLEAN,
    CIEDPaisFontItalic BOOLEAN,
    CIEDPaisFontUnderline BOOLEAN,
    CIEDPaisFontStrikethru BOOLEAN,
    CIEDPaisFontColor INTEGER,
    CIEDTipoEtiq SMALLINT,                   -- 1, 2, 3 built-in label sheets; 999 the user sheet below
    CIEDUltimaLinea BOOLEAN,                 -- the last row of each sheet is used
    -- User-defined label sheet, millimetres.
    CIEDMargenIzqU SINGLE,
    CIEDMargenSupU SINGLE,
    CIEDNroEtiqHU SMALLINT,
    CIEDNroEtiqVU SMALLINT,
    CIEDAltoEtiqU SINGLE,
    CIEDAnchoEtiqU SINGLE,
    CIEDSepHU SINGLE,
    CIEDSepVU SINGLE,
    CIEDPapContinuoU BOOLEAN,
    CIEDPapelU SMALLINT                      -- Windows paper-size code (9 A4, 40 German fanfold)
);

-- Each program its own fields; window places in twips, states 0 normal, 1 minimized, 2 maximized.
CREATE TABLE Configuracion2 (
    EstBralto SMALLINT,
    PosXPexwin SINGLE,
    PosYPexwin SINGLE,
    AltoPexwin SINGLE,
    AnchoPexwin SINGLE,
    EstPexwin SMALLINT,
    ModePexwin BOOLEAN,                -- put the QSO's mode in front of the spot remark
    WarnPexwin BOOLEAN,                -- confirm every spot before it is sent
    LocatorPexwin SMALLINT,            -- locators in the spot: 0 none, 4 cut to 4, 6 whole
    ServidorSpots TEXT COLLATE NOCASE, -- host of the web spot service
    IndYoMismo TEXT COLLATE NOCASE     -- own callsign sent as the marker "YOMISMO@"; empty: none
);

CREATE TABLE Version (
    Numero DOUBLE                 -- database version; Pexwin needs 3.1451 or later
);

-- Bralto's own settings record: callbook source, proxy, on-line account, window place.
CREATE TABLE Bralto (
    DriveCD TEXT COLLATE NOCASE,  -- folder (or mount point) of the chosen CD callbook
    Origen TEXT COLLATE NOCASE,   -- "CD" or "IN"
    CB TEXT COLLATE NOCASE,       -- "arcb", "qrz" or "buck"
    UsarProxy BOOLEAN,
    Proxy TEXT COLLATE NOCASE,
    Puerto INTEGER,
    Usuario TEXT COLLATE NOCASE,
    Password TEXT COLLATE NOCASE,
    PosX SINGLE,
    PosY SINGLE,
    Alto SINGLE,
    Ancho SINGLE,
    Activo BOOLEAN                -- Bralto is running
);
