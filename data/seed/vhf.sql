-- Sample VHF station list.

INSERT INTO vhf (Call, Locator, "UpDate") VALUES
    ('EA4ABC', 'IN80DK', '05/2023'),
    ('UA3ABC', 'KO85TR', '2022'),
    ('F5ABC', 'JN18EU', '3/24'),
    ('KH6ABC', 'BL11BH', '11/21'),
    ('EA5ABC', 'IM99TL', '09/23');
