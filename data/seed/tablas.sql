-- Sample rows of tablas.mdb. The language texts and URL templates come from textos.tsv
-- and urls.tsv; Paises, Exceptions and DXCC from the country data of makedata.

INSERT INTO CallBook (indicativo, locator, FechAct) VALUES
    ('KH6ABC', 'BL11BH', '2023-05-01 00:00:00'),
    ('KL7XYZ', 'FN31PR', '2022-11-15 00:00:00'),   -- an Alaskan call living in the mainland
    ('WH6DEF', 'BL01XJ', '2019-02-10 00:00:00'),
    ('KP4ABC', 'FK68VK', '2021-07-20 00:00:00'),
    ('EA4ABC', 'IN80DK', '2024-01-10 00:00:00');

-- One range per 4-character square: the row is the square's last subsquare.
INSERT INTO TPEA (TPEA_LOC, TPEA_PRO) VALUES
    ('IL18XX', 'TF'),
    ('IL28XX', 'GC'),
    ('IM76XX', 'MA'),
    ('IM77XX', 'SE'),
    ('IM97XX', 'MU'),
    ('IM99XX', 'V'),
    ('IN80XX', 'M'),
    ('IN83XX', 'BI'),
    ('IN91XX', 'Z'),
    ('JM19XX', 'PM'),
    ('JN01XX', 'T'),
    ('JN11XX', 'B');

INSERT INTO Bandas (Orden, Nombre, Desde, Hasta) VALUES
    (1, '160m', 1.8, 2.0),
    (2, '80m', 3.5, 4.0),
    (3, '60m', 5.3515, 5.3665),
    (4, '40m', 7.0, 7.3),
    (5, '30m', 10.1, 10.15),
    (6, '20m', 14.0, 14.35),
    (7, '17m', 18.068, 18.168),
    (8, '15m', 21.0, 21.45),
    (9, '12m', 24.89, 24.99),
    (10, '10m', 28.0, 29.7),
    (11, '6m', 50.0, 54.0),
    (12, '2m', 144.0, 148.0),
    (13, '70cm', 430.0, 440.0),
    (14, '23cm', 1240.0, 1300.0);

INSERT INTO Diplomas (Numero, Nombre) VALUES
    (1, 'TPEA');
