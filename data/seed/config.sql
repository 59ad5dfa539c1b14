-- Sample record of config.mdb: an English-speaking station in Barcelona.
-- Paths that depend on the program folder (FicIdioma, DriveCD) are set by makedata.

INSERT INTO Configuracion VALUES (
    2, '', 1, 1, 1,
    'EA3BRL', 'JN11CJ',
    'Jordi Puig i Ferrer', 'C/ Major, 12, 3r 1a', '08001 Barcelona', '', 'Spain',
    1, 'Arial', 14, 1, 0, 0, 0, 8388608,
    1, 'Arial', 14, 0, 0, 0, 0, 0,
    1, 'Arial', 12, 0, 0, 0, 0, 0,
    1, 'Arial', 12, 0, 0, 0, 0, 0,
    1, 'Arial', 12, 0, 0, 0, 0, 0,
    1, 'Arial', 12, 1, 0, 0, 0, 0,
    1,
    1, 'Arial', 11, 1, 0, 0, 0, 0,
    1, 'Arial', 10, 0, 0, 0, 0, 0,
    1, 'Arial', 10, 0, 0, 0, 0, 0,
    1, 'Arial', 10, 0, 0, 0, 0, 0,
    1, 'Arial', 10, 0, 0, 0, 0, 0,
    1, 'Arial', 10, 1, 0, 0, 0, 0,
    2, 0,
    5, 10, 2, 7, 38.1, 99.1, 2.5, 0, 0, 9
);

INSERT INTO Configuracion2 VALUES (0, 2400, 1800, 9165, 11955, 0, 1, 1, 6, 'spots.example.net', '');

INSERT INTO Version VALUES (3.1584);

INSERT INTO Bralto VALUES ('', 'CD', 'arcb', 0, '', 8080, '', '', 1500, 1200, 8760, 5940, 0);
