-- Business procedures of the PostgreSQL database: one function per procedure of
-- ../procedures.sql, doing the same. A parameter "@NAME" is "p_name"; each defaults to NULL,
-- which reads as "not given", so a call may name only the parameters it sets. Each returns a
-- set of a row type whose upper-case column names and sizes are those of the SQL Server
-- procedures. LIKE runs without an escape character, so % and _ typed into a search keep
-- their meaning and nothing else has one.

-- One user by @ID, or the user list with @RECORDCOUNT, @USERCODE (prefix) and @DESCRIPTION
-- (contains).
CREATE TYPE sp_user_main_list_row AS ("ID" integer, "AKTIF" boolean, "USERCODE" varchar(50),
    "PASSWORD" varchar(20), "DESCRIPTION" varchar(50), "ADMIN" boolean,
    "CREATEUSERCODE" varchar(50), "CHANGEDATE" timestamp, "CHANGEUSERID" integer);
CREATE FUNCTION sp_user_main_list(p_id integer DEFAULT NULL, p_recordcount integer DEFAULT NULL,
    p_usercode varchar DEFAULT NULL, p_description varchar DEFAULT NULL)
RETURNS SETOF sp_user_main_list_row LANGUAGE sql STABLE AS $$
SELECT u.id, u.aktif, u.usercode, u.password, u.description, u.admin, u.createusercode,
       u.changedate, u.changeuserid
FROM user_main u
WHERE (p_id IS NULL OR u.id = p_id)
  AND (p_usercode IS NULL
       OR u.usercode_arama LIKE arama_anahtari(btrim(p_usercode)) || '%' ESCAPE '')
  AND (p_description IS NULL
       OR u.description_arama LIKE '%' || arama_anahtari(btrim(p_description)) || '%' ESCAPE '')
ORDER BY u.usercode_arama COLLATE "C", u.id
LIMIT CASE WHEN p_recordcount > 0 THEN p_recordcount END
$$;

-- Depots by ID: one by @ID, the central ones by @ISMERKEZ, all without parameters.
CREATE TYPE sp_depo_main_list_row AS ("ID" integer, "SUBEID" integer, "MASRAFMERKEZIID" integer,
    "DEPOKODU" varchar(20), "DEPOADI" varchar(50), "ISMERKEZ" boolean);
CREATE FUNCTION sp_depo_main_list(p_id integer DEFAULT NULL, p_ismerkez boolean DEFAULT NULL)
RETURNS SETOF sp_depo_main_list_row LANGUAGE sql STABLE AS $$
SELECT d.id, d.subeid, d.masrafmerkeziid, d.depokodu, d.depoadi, d.ismerkez
FROM depo_main d
WHERE (p_id IS NULL OR d.id = p_id)
  AND (p_ismerkez IS NULL OR d.ismerkez = p_ismerkez)
ORDER BY d.id
$$;

-- The article of a scanned or typed code (blanks and line ends around it ignored), first match
-- wins: the article code; a barcode; a scale label (EAN-13: 27/28/29, 5-digit scale code,
-- 5-digit weight in grams, check digit) whose first seven digits are a scale code of the
-- article, with MIKTAR the weight in kg. Otherwise MIKTAR is 1.
CREATE TYPE sp_stok_main_find_id_row AS ("STOKID" integer, "STOKKODU" varchar(20),
    "MIKTAR" double precision, "BIRIM" varchar(10));
-- Called on every scan, so written as steps whose plans the server keeps for the session.
CREATE FUNCTION sp_stok_main_find_id(p_kod varchar DEFAULT NULL)
RETURNS SETOF sp_stok_main_find_id_row LANGUAGE plpgsql STABLE AS $$
DECLARE
    kod text := btrim(p_kod, E' \t\n\r');
    stok integer;
    miktar double precision := 1;
BEGIN
    SELECT s.id INTO stok FROM stok_main s WHERE tr_upper(s.stokkodu) = tr_upper(kod);
    IF stok IS NULL THEN
        SELECT b.stokid INTO stok FROM stok_barkod b WHERE b.barkod = kod AND NOT b.terazi;
    END IF;
    -- The digit casts only once the code is 13 digits.
    IF stok IS NULL AND kod ~ '^(27|28|29)[0-9]{11}$' THEN
        IF (10 - (SELECT sum(substr(kod, i, 1)::integer * (1 + 2 * (1 - i % 2)))
                  FROM generate_series(1, 12) AS i) % 10) % 10 = substr(kod, 13, 1)::integer THEN
            SELECT b.stokid INTO stok FROM stok_barkod b
            WHERE b.barkod = substr(kod, 1, 7) AND b.terazi;
            miktar := substr(kod, 8, 5)::integer / 1000.0;
        END IF;
    END IF;
    RETURN QUERY
    SELECT s.id, s.stokkodu, miktar, u.birim
    FROM stok_main s
    JOIN stok_birim u ON u.id = s.birimid
    WHERE s.id = stok;
END
$$;

-- One setting by @NAME (Turkish letter case ignored), or all settings.
CREATE TYPE sp_settings_list_row AS ("NAME" varchar(50), "VALUE" varchar(255));
CREATE FUNCTION sp_settings_list(p_name varchar DEFAULT NULL)
RETURNS SETOF sp_settings_list_row LANGUAGE sql STABLE AS $$
SELECT s.name, s.value
FROM settings s
WHERE p_name IS NULL OR tr_upper(s.name) = tr_upper(btrim(p_name))
ORDER BY upper(s.name) COLLATE "C"
$$;

-- The label file of a barcode type and a label type; each parameter left out widens the list.
CREATE TYPE sp_stok_barkod_dosya_list_row AS ("ID" integer, "BARKODTIPID" integer,
    "BARKODETIKETID" integer, "DOSYADI" varchar(255));
CREATE FUNCTION sp_stok_barkod_dosya_list(p_barkodtipid integer DEFAULT NULL,
    p_barkodetiketid integer DEFAULT NULL)
RETURNS SETOF sp_stok_barkod_dosya_list_row LANGUAGE sql STABLE AS $$
SELECT d.id, d.barkodtipid, d.barkodetiketid, d.dosyadi
FROM stok_barkod_dosya d
WHERE (p_barkodtipid IS NULL OR d.barkodtipid = p_barkodtipid)
  AND (p_barkodetiketid IS NULL OR d.barkodetiketid = p_barkodetiketid)
ORDER BY d.barkodtipid, d.barkodetiketid
$$;

-- The label row of an article found by its code or, failing that, by one of its barcodes.
-- BARKOD is the barcode given, else the article's main barcode; FIYAT is the price in the
-- depot that the setting ETIKETDEPOID names, else in the central depot.
CREATE TYPE sp_stok_main_barkod_list_row AS ("ID" integer, "STOKKODU" varchar(20),
    "STOKADI" varchar(50), "BARKOD" varchar(20), "BARKODTIPID" integer,
    "BARKODTIPADI" varchar(30), "BIRIM" varchar(10), "GRAMAJ" numeric(21,6),
    "FIYAT" numeric(21,6), "SATISKDV" numeric(4,2), "MENSEI" varchar(30));
CREATE FUNCTION sp_stok_main_barkod_list(p_barkod varchar DEFAULT NULL)
RETURNS SETOF sp_stok_main_barkod_list_row LANGUAGE sql STABLE AS $$
WITH k (kod) AS (SELECT btrim(p_barkod, E' \t\n\r')),
bulunan (sira, stokid, barkodid) AS (
    SELECT 1, s.id, NULL::integer FROM stok_main s
    WHERE tr_upper(s.stokkodu) = (SELECT tr_upper(kod) FROM k)
    UNION ALL
    SELECT 2, b.stokid, b.id FROM stok_barkod b WHERE b.barkod = (SELECT kod FROM k) AND NOT b.terazi),
ilk (stokid, barkodid) AS (SELECT stokid, barkodid FROM bulunan ORDER BY sira LIMIT 1)
SELECT s.id, s.stokkodu, s.stokadi, b.barkod, s.barkodtipid, t.barkodtipadi, u.birim,
       s.gramaj, d.fiyat, s.satiskdv, s.mensei
FROM ilk
JOIN stok_main s ON s.id = ilk.stokid
JOIN stok_birim u ON u.id = s.birimid
JOIN stok_barkod_tip t ON t.id = s.barkodtipid
LEFT JOIN stok_barkod b ON b.id = COALESCE(ilk.barkodid,
    (SELECT a.id FROM stok_barkod a WHERE a.stokid = s.id AND a.anabarkod))
LEFT JOIN stok_depo d ON d.stokid = s.id
    AND d.depoid = COALESCE(
        (SELECT m.id FROM depo_main m JOIN settings g ON upper(g.name) = 'ETIKETDEPOID'
         WHERE m.id::text = btrim(g.value)),
        (SELECT m.id FROM depo_main m WHERE m.ismerkez ORDER BY m.id LIMIT 1))
$$;

-- The promotion price of an article for the price @FIYAT: the lowest discounted price among
-- its promotions valid now, provided it is below @FIYAT. No row without such a promotion or
-- without @FIYAT.
CREATE TYPE sp_pos_promosyon_urun_kontrol_row AS ("INDIRIMLIFIYAT" double precision,
    "INDIRIMTUTARI" double precision);
CREATE FUNCTION sp_pos_promosyon_urun_kontrol(p_stokid integer DEFAULT NULL,
    p_fiyat double precision DEFAULT NULL)
RETURNS SETOF sp_pos_promosyon_urun_kontrol_row LANGUAGE sql STABLE AS $$
WITH p (indirimlifiyat) AS (
    SELECT COALESCE(r.indirimlifiyat::double precision,
                    round((p_fiyat * (100 - r.indirimorani::double precision) / 100)::numeric, 2)
                        ::double precision)
    FROM pos_promosyon r
    WHERE r.stokid = p_stokid AND r.aktif
      AND date_trunc('second', localtimestamp) BETWEEN r.baslangictarihi AND r.bitistarihi)
SELECT round(p.indirimlifiyat::numeric, 6)::double precision,
       round((p_fiyat - p.indirimlifiyat)::numeric, 6)::double precision
FROM p
WHERE p.indirimlifiyat < p_fiyat
ORDER BY p.indirimlifiyat
LIMIT 1
$$;

-- The label types.
CREATE TYPE sp_stok_barkod_etiket_list_row AS ("ID" integer, "ETIKETADI" varchar(50));
CREATE FUNCTION sp_stok_barkod_etiket_list()
RETURNS SETOF sp_stok_barkod_etiket_list_row LANGUAGE sql STABLE AS $$
SELECT e.id, e.etiketadi
FROM stok_barkod_etiket e
ORDER BY e.id
$$;

-- Articles with their main barcode and their price and balance in the depot @DEPOID: one by
-- @ID, or the article list with @RECORDCOUNT, @BARKOD (prefix of the article code or of any
-- barcode, Turkish letter case ignored) and @STOKADI (contains), in the order of ID.
CREATE TYPE sp_stok_main_el_terminali_browse_row AS ("ID" integer, "BARKOD" varchar(20),
    "STOKADI" varchar(50), "STOKKODU" varchar(20), "BIRIMID" integer, "BIRIM" varchar(10),
    "BIRIMCARPAN2" numeric(21,6), "ALISKDV" numeric(4,2), "SATISKDV" numeric(4,2),
    "BARKODTIPID" integer, "FIYAT" numeric(21,6), "BAKIYE" numeric(21,6));
CREATE FUNCTION sp_stok_main_el_terminali_browse(p_depoid integer DEFAULT NULL,
    p_id integer DEFAULT NULL, p_recordcount integer DEFAULT NULL, p_barkod varchar DEFAULT NULL,
    p_stokadi varchar DEFAULT NULL)
RETURNS SETOF sp_stok_main_el_terminali_browse_row LANGUAGE sql STABLE AS $$
SELECT s.id, b.barkod, s.stokadi, s.stokkodu, s.birimid, u.birim, s.birimcarpan2, s.aliskdv,
       s.satiskdv, s.barkodtipid, d.fiyat, d.bakiye
FROM stok_main s
JOIN stok_birim u ON u.id = s.birimid
LEFT JOIN stok_barkod b ON b.stokid = s.id AND b.anabarkod
LEFT JOIN stok_depo d ON d.stokid = s.id AND d.depoid = p_depoid
WHERE (p_id IS NULL OR s.id = p_id)
  AND (p_barkod IS NULL
       OR tr_upper(s.stokkodu) LIKE tr_upper(btrim(p_barkod)) || '%' ESCAPE ''
       OR s.id IN (SELECT x.stokid FROM stok_barkod x
                   WHERE tr_upper(x.barkod) LIKE tr_upper(btrim(p_barkod)) || '%' ESCAPE ''))
  AND (p_stokadi IS NULL
       OR s.stokadi_arama LIKE '%' || arama_anahtari(btrim(p_stokadi)) || '%' ESCAPE '')
ORDER BY s.id
LIMIT CASE WHEN p_recordcount > 0 THEN p_recordcount END
$$;
