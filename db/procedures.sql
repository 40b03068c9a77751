-- Business procedures of the SQLite database: one row per procedure, its body one SELECT over
-- the bound parameters @NAME. A parameter the caller does not set arrives as NULL, which every
-- body reads as "not given". Search texts are trimmed of blanks and folded like the *_ARAMA
-- columns of the schema; "prefix" means the column begins with the text, "contains" that the
-- text occurs anywhere in it. The LIKE wildcards % and _ typed into a search keep their meaning.
-- @RECORDCOUNT above 0 limits the number of rows; NULL, 0 or below returns all.

-- One user by @ID (as integer or as text), or the user list with @RECORDCOUNT, @USERCODE
-- (prefix) and @DESCRIPTION (contains).
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_USER_MAIN_LIST', '
SELECT U.ID, U.AKTIF, U.USERCODE, U.PASSWORD, U.DESCRIPTION, U.ADMIN, U.CREATEUSERCODE,
       U.CHANGEDATE, U.CHANGEUSERID
FROM USER_MAIN U
WHERE U.ID BETWEEN COALESCE(@ID, 0) AND COALESCE(@ID, 9223372036854775807)
  AND (@USERCODE IS NULL OR U.USERCODE_ARAMA LIKE UPPER(
        REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
        REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(TRIM(@USERCODE),
        ''Ç'', ''C''), ''ç'', ''C''), ''Ğ'', ''G''), ''ğ'', ''G''), ''İ'', ''I''), ''ı'', ''I''),
        ''Ö'', ''O''), ''ö'', ''O''), ''Ş'', ''S''), ''ş'', ''S''), ''Ü'', ''U''), ''ü'', ''U''),
        ''Â'', ''A''), ''â'', ''A''), ''Î'', ''I''), ''î'', ''I''), ''Û'', ''U''), ''û'', ''U'')) || ''%'')
  AND (@DESCRIPTION IS NULL OR U.DESCRIPTION_ARAMA LIKE ''%'' || UPPER(
        REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
        REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(TRIM(@DESCRIPTION),
        ''Ç'', ''C''), ''ç'', ''C''), ''Ğ'', ''G''), ''ğ'', ''G''), ''İ'', ''I''), ''ı'', ''I''),
        ''Ö'', ''O''), ''ö'', ''O''), ''Ş'', ''S''), ''ş'', ''S''), ''Ü'', ''U''), ''ü'', ''U''),
        ''Â'', ''A''), ''â'', ''A''), ''Î'', ''I''), ''î'', ''I''), ''Û'', ''U''), ''û'', ''U'')) || ''%'')
ORDER BY U.USERCODE_ARAMA, U.ID
LIMIT CASE WHEN CAST(@RECORDCOUNT AS INTEGER) > 0 THEN CAST(@RECORDCOUNT AS INTEGER) ELSE -1 END');
INSERT INTO SYS_PROCEDURE_PARAMS (PROC, ORDINAL, NAME, TYPE, SIZE) VALUES
    ('SP_USER_MAIN_LIST', 1, '@ID', 'integer', 0),
    ('SP_USER_MAIN_LIST', 2, '@RECORDCOUNT', 'integer', 0),
    ('SP_USER_MAIN_LIST', 3, '@USERCODE', 'text', 50),
    ('SP_USER_MAIN_LIST', 4, '@DESCRIPTION', 'text', 50);

-- Depots by ID: one by @ID, the central ones by @ISMERKEZ = 1, all without parameters.
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_DEPO_MAIN_LIST', '
SELECT D.ID, D.SUBEID, D.MASRAFMERKEZIID, D.DEPOKODU, D.DEPOADI, D.ISMERKEZ
FROM DEPO_MAIN D
WHERE D.ID BETWEEN COALESCE(@ID, 0) AND COALESCE(@ID, 9223372036854775807)
  AND (@ISMERKEZ IS NULL OR D.ISMERKEZ = @ISMERKEZ)
ORDER BY D.ID');
INSERT INTO SYS_PROCEDURE_PARAMS (PROC, ORDINAL, NAME, TYPE, SIZE) VALUES
    ('SP_DEPO_MAIN_LIST', 1, '@ID', 'integer', 0),
    ('SP_DEPO_MAIN_LIST', 2, '@ISMERKEZ', 'boolean', 0);

-- The article of a scanned or typed code (blanks and line ends around it ignored), first match
-- wins: the article code; a barcode; a scale label (EAN-13: 27/28/29, 5-digit scale code,
-- 5-digit weight in grams, check digit) whose first seven digits are a scale code of the
-- article, with MIKTAR the weight in kg. Otherwise MIKTAR is 1.
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_STOK_MAIN_FIND_ID', '
WITH K (KOD) AS (SELECT TRIM(@KOD, char(32, 9, 10, 13))),
TARTI (ONEK, MIKTAR) AS (
    SELECT substr(KOD, 1, 7), CAST(substr(KOD, 8, 5) AS INTEGER) / 1000.0
    FROM K
    WHERE length(KOD) = 13 AND KOD NOT GLOB ''*[^0-9]*'' AND substr(KOD, 1, 2) IN (''27'', ''28'', ''29'')
      AND (10 - (substr(KOD, 1, 1) + 3 * substr(KOD, 2, 1) + substr(KOD, 3, 1)
                 + 3 * substr(KOD, 4, 1) + substr(KOD, 5, 1) + 3 * substr(KOD, 6, 1)
                 + substr(KOD, 7, 1) + 3 * substr(KOD, 8, 1) + substr(KOD, 9, 1)
                 + 3 * substr(KOD, 10, 1) + substr(KOD, 11, 1) + 3 * substr(KOD, 12, 1)) % 10) % 10
          = CAST(substr(KOD, 13, 1) AS INTEGER)),
BULUNAN (SIRA, STOKID, MIKTAR) AS (
    SELECT 1, S.ID, 1.0 FROM STOK_MAIN S WHERE S.STOKKODU = (SELECT KOD FROM K)
    UNION ALL
    SELECT 2, B.STOKID, 1.0 FROM STOK_BARKOD B WHERE B.BARKOD = (SELECT KOD FROM K) AND B.TERAZI = 0
    UNION ALL
    SELECT 3, B.STOKID, (SELECT MIKTAR FROM TARTI) FROM STOK_BARKOD B
    WHERE B.BARKOD = (SELECT ONEK FROM TARTI) AND B.TERAZI = 1)
SELECT S.ID AS STOKID, S.STOKKODU, X.MIKTAR, U.BIRIM
FROM BULUNAN X
JOIN STOK_MAIN S ON S.ID = X.STOKID
JOIN STOK_BIRIM U ON U.ID = S.BIRIMID
ORDER BY X.SIRA
LIMIT 1');
INSERT INTO SYS_PROCEDURE_PARAMS (PROC, ORDINAL, NAME, TYPE, SIZE) VALUES
    ('SP_STOK_MAIN_FIND_ID', 1, '@KOD', 'text', 50);

-- One setting by @NAME (letter case ignored), or all settings.
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_SETTINGS_LIST', '
SELECT S.NAME, S.VALUE
FROM SETTINGS S
WHERE @NAME IS NULL OR S.NAME = TRIM(@NAME)
ORDER BY S.NAME');
INSERT INTO SYS_PROCEDURE_PARAMS (PROC, ORDINAL, NAME, TYPE, SIZE) VALUES
    ('SP_SETTINGS_LIST', 1, '@NAME', 'text', 50);

-- The label file of a barcode type and a label type; each parameter left out widens the list.
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_STOK_BARKOD_DOSYA_LIST', '
SELECT D.ID, D.BARKODTIPID, D.BARKODETIKETID, D.DOSYADI
FROM STOK_BARKOD_DOSYA D
WHERE (@BARKODTIPID IS NULL OR D.BARKODTIPID = @BARKODTIPID)
  AND (@BARKODETIKETID IS NULL OR D.BARKODETIKETID = @BARKODETIKETID)
ORDER BY D.BARKODTIPID, D.BARKODETIKETID');
INSERT INTO SYS_PROCEDURE_PARAMS (PROC, ORDINAL, NAME, TYPE, SIZE) VALUES
    ('SP_STOK_BARKOD_DOSYA_LIST', 1, '@BARKODTIPID', 'integer', 0),
    ('SP_STOK_BARKOD_DOSYA_LIST', 2, '@BARKODETIKETID', 'integer', 0);

-- The label row of an article found by its code or, failing that, by one of its barcodes.
-- BARKOD is the barcode given, else the article's main barcode; FIYAT is the price in the
-- depot that the setting ETIKETDEPOID names (the depot whose labels this database prints),
-- else in the central depot. No column but FIYAT has "FIYAT" in its name: the printer-command
-- templates compute BIRIMFIYAT, INDIRIMLIFIYAT and ONCEKIFIYAT themselves when the row lacks
-- them.
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_STOK_MAIN_BARKOD_LIST', '
WITH K (KOD) AS (SELECT TRIM(@BARKOD, char(32, 9, 10, 13))),
BULUNAN (SIRA, STOKID, BARKODID) AS (
    SELECT 1, S.ID, NULL FROM STOK_MAIN S WHERE S.STOKKODU = (SELECT KOD FROM K)
    UNION ALL
    SELECT 2, B.STOKID, B.ID FROM STOK_BARKOD B WHERE B.BARKOD = (SELECT KOD FROM K) AND B.TERAZI = 0),
ILK (STOKID, BARKODID) AS (SELECT STOKID, BARKODID FROM BULUNAN ORDER BY SIRA LIMIT 1)
SELECT S.ID, S.STOKKODU, S.STOKADI, B.BARKOD, S.BARKODTIPID, T.BARKODTIPADI, U.BIRIM,
       S.GRAMAJ, D.FIYAT, S.SATISKDV, S.MENSEI
FROM ILK
JOIN STOK_MAIN S ON S.ID = ILK.STOKID
JOIN STOK_BIRIM U ON U.ID = S.BIRIMID
JOIN STOK_BARKOD_TIP T ON T.ID = S.BARKODTIPID
LEFT JOIN STOK_BARKOD B ON B.ID = COALESCE(ILK.BARKODID,
    (SELECT A.ID FROM STOK_BARKOD A WHERE A.STOKID = S.ID AND A.ANABARKOD = 1))
LEFT JOIN STOK_DEPO D ON D.STOKID = S.ID
    AND D.DEPOID = COALESCE(
        (SELECT M.ID FROM DEPO_MAIN M JOIN SETTINGS G ON G.NAME = ''ETIKETDEPOID''
         WHERE CAST(M.ID AS TEXT) = TRIM(G.VALUE)),
        (SELECT M.ID FROM DEPO_MAIN M WHERE M.ISMERKEZ = 1 ORDER BY M.ID LIMIT 1))');
INSERT INTO SYS_PROCEDURE_PARAMS (PROC, ORDINAL, NAME, TYPE, SIZE) VALUES
    ('SP_STOK_MAIN_BARKOD_LIST', 1, '@BARKOD', 'text', 50);

-- The promotion price of an article for the price @FIYAT: the lowest discounted price among
-- its promotions valid now, provided it is below @FIYAT. No row without such a promotion or
-- without @FIYAT.
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_POS_PROMOSYON_URUN_KONTROL', '
WITH P (INDIRIMLIFIYAT) AS (
    SELECT COALESCE(R.INDIRIMLIFIYAT, ROUND(CAST(@FIYAT AS REAL) * (100 - R.INDIRIMORANI) / 100, 2))
    FROM POS_PROMOSYON R
    WHERE R.STOKID = @STOKID AND R.AKTIF = 1
      AND datetime(''now'', ''localtime'') BETWEEN R.BASLANGICTARIHI AND R.BITISTARIHI)
SELECT ROUND(P.INDIRIMLIFIYAT, 6) AS INDIRIMLIFIYAT,
       ROUND(CAST(@FIYAT AS REAL) - P.INDIRIMLIFIYAT, 6) AS INDIRIMTUTARI
FROM P
WHERE P.INDIRIMLIFIYAT < CAST(@FIYAT AS REAL)
ORDER BY P.INDIRIMLIFIYAT
LIMIT 1');
INSERT INTO SYS_PROCEDURE_PARAMS (PROC, ORDINAL, NAME, TYPE, SIZE) VALUES
    ('SP_POS_PROMOSYON_URUN_KONTROL', 1, '@STOKID', 'integer', 0),
    ('SP_POS_PROMOSYON_URUN_KONTROL', 2, '@FIYAT', 'float', 0);

-- The label types.
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_STOK_BARKOD_ETIKET_LIST', '
SELECT E.ID, E.ETIKETADI
FROM STOK_BARKOD_ETIKET E
ORDER BY E.ID');

-- Articles with their main barcode and their price and balance in the depot @DEPOID: one by
-- @ID (as integer or as text), or the article list with @RECORDCOUNT, @BARKOD (prefix of the
-- article code or of any barcode) and @STOKADI (contains), in the order of ID.
INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('SP_STOK_MAIN_EL_TERMINALI_BROWSE', '
SELECT S.ID, B.BARKOD, S.STOKADI, S.STOKKODU, S.BIRIMID, U.BIRIM, S.BIRIMCARPAN2, S.ALISKDV,
       S.SATISKDV, S.BARKODTIPID, D.FIYAT, D.BAKIYE
FROM STOK_MAIN S
JOIN STOK_BIRIM U ON U.ID = S.BIRIMID
LEFT JOIN STOK_BARKOD B ON B.STOKID = S.ID AND B.ANABARKOD = 1
LEFT JOIN STOK_DEPO D ON D.STOKID = S.ID AND D.DEPOID = @DEPOID
WHERE S.ID BETWEEN COALESCE(@ID, 0) AND COALESCE(@ID, 9223372036854775807)
  AND (@BARKOD IS NULL
       OR S.STOKKODU LIKE TRIM(@BARKOD) || ''%''
       OR S.ID IN (SELECT X.STOKID FROM STOK_BARKOD X WHERE X.BARKOD LIKE TRIM(@BARKOD) || ''%''))
  AND (@STOKADI IS NULL OR S.STOKADI_ARAMA LIKE ''%'' || UPPER(
        REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
        REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(TRIM(@STOKADI),
        ''Ç'', ''C''), ''ç'', ''C''), ''Ğ'', ''G''), ''ğ'', ''G''), ''İ'', ''I''), ''ı'', ''I''),
        ''Ö'', ''O''), ''ö'', ''O''), ''Ş'', ''S''), ''ş'', ''S''), ''Ü'', ''U''), ''ü'', ''U''),
        ''Â'', ''A''), ''â'', ''A''), ''Î'', ''I''), ''î'', ''I''), ''Û'', ''U''), ''û'', ''U'')) || ''%'')
ORDER BY S.ID
LIMIT CASE WHEN CAST(@RECORDCOUNT AS INTEGER) > 0 THEN CAST(@RECORDCOUNT AS INTEGER) ELSE -1 END');
INSERT INTO SYS_PROCEDURE_PARAMS (PROC, ORDINAL, NAME, TYPE, SIZE) VALUES
    ('SP_STOK_MAIN_EL_TERMINALI_BROWSE', 1, '@DEPOID', 'integer', 0),
    ('SP_STOK_MAIN_EL_TERMINALI_BROWSE', 2, '@ID', 'integer', 0),
    ('SP_STOK_MAIN_EL_TERMINALI_BROWSE', 3, '@RECORDCOUNT', 'integer', 0),
    ('SP_STOK_MAIN_EL_TERMINALI_BROWSE', 4, '@BARKOD', 'text', 20),
    ('SP_STOK_MAIN_EL_TERMINALI_BROWSE', 5, '@STOKADI', 'text', 50);
