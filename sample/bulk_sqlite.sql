-- Vantorin sample database: generated rows, SQLite dialect (see bulk_postgres.sql).
-- Deterministic: every value is derived from the row number, so each build is identical.
-- The number of orders comes from sample_size; a loader may create it first with another count.

CREATE TEMP TABLE IF NOT EXISTS sample_size (order_count INTEGER NOT NULL);
INSERT INTO sample_size SELECT 200000 WHERE NOT EXISTS (SELECT 1 FROM sample_size);

INSERT INTO customers (customer_id, name, city, country, phone, credit_limit, sales_rep_id, created_at)
WITH RECURSIVE n(i) AS (SELECT 21 UNION ALL SELECT i + 1 FROM n WHERE i < 1000),
first_part(k, word) AS (VALUES (0, 'Northern'), (1, 'Atlas'), (2, 'Blue River'), (3, 'Summit'), (4, 'Golden Gate'),
    (5, 'Pioneer'), (6, 'Harbour'), (7, 'Evergreen'), (8, 'Silver Lake'), (9, 'Redwood'), (10, 'Crown'), (11, 'Meridian')),
last_part(k, word) AS (VALUES (0, 'Trading'), (1, 'Supplies'), (2, 'Office Solutions'), (3, 'Stationers'), (4, 'Logistics'),
    (5, 'Partners'), (6, 'Distribution'), (7, 'Retail')),
place(k, city, country) AS (VALUES (0, 'Chicago', 'United States'), (1, 'Toronto', 'Canada'), (2, 'Manchester', 'United Kingdom'),
    (3, 'Lyon', 'France'), (4, 'Köln', 'Germany'), (5, 'Aarhus', 'Denmark'), (6, 'Kraków', 'Poland'), (7, 'Osaka', 'Japan'),
    (8, 'Melbourne', 'Australia'), (9, 'Cork', 'Ireland'), (10, 'Malmö', 'Sweden'), (11, 'Porto', 'Portugal'), (12, NULL, 'Iceland'))
SELECT n.i,
       f.word || ' ' || l.word || ' #' || n.i,
       p.city, p.country,
       CASE WHEN n.i % 7 = 0 THEN NULL ELSE '+1 555 ' || (1000 + n.i) END,
       CASE WHEN n.i % 11 = 0 THEN NULL ELSE 1000 + (n.i * 37 % 50) * 500 END,
       CASE WHEN n.i % 13 = 0 THEN NULL ELSE 110 + n.i % 6 END,
       strftime('%Y-%m-%dT%H:%M:%S', '2015-01-01', '+' || (n.i * 2) || ' days', '+' || (n.i * 7919 % 86400) || ' seconds')
FROM n
JOIN first_part f ON f.k = n.i % 12
JOIN last_part l ON l.k = (n.i / 12) % 8
JOIN place p ON p.k = n.i % 13;

INSERT INTO orders (order_id, customer_id, employee_id, order_date, shipped_date, status, freight, remarks)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < (SELECT order_count FROM sample_size)),
dated(i, d) AS (SELECT i, date('2019-01-01', '+' || (i * 2190 / (SELECT order_count FROM sample_size)) || ' days') FROM n)
SELECT i,
       1 + (i * 7919) % 1000,
       CASE WHEN i % 17 = 0 THEN NULL ELSE 110 + (i * 13) % 6 END,
       d,
       CASE WHEN i % 23 = 0 THEN NULL ELSE date(d, '+' || (1 + i % 9) || ' days') END,
       CASE WHEN i % 23 = 0 THEN 'OPEN' WHEN i % 101 = 0 THEN 'RETURNED' ELSE 'SHIPPED' END,
       (i * 31 % 4000) / 100.0 + 4.5,
       CASE WHEN i % 50 = 0 THEN 'Deliver to the back door, ring twice' WHEN i % 77 = 0 THEN 'Customer''s "rush" order'
            WHEN i % 91 = 0 THEN 'Lieferung über Tor 3' ELSE NULL END
FROM dated;

INSERT INTO order_lines (order_id, line_no, product_id, quantity, unit_price, discount)
WITH line(n) AS (VALUES (1), (2), (3), (4))
SELECT o.order_id, line.n, p.product_id, 1 + (o.order_id * 7 + line.n * 3) % 12, p.unit_price,
       CASE WHEN (o.order_id + line.n) % 10 = 0 THEN 0.05 WHEN (o.order_id + line.n) % 25 = 0 THEN 0.15 ELSE NULL END
FROM orders o
JOIN line ON line.n <= 1 + o.order_id % 4
JOIN products p ON p.product_id = 1 + (o.order_id * 31 + line.n * 17) % 40
ORDER BY o.order_id, line.n;

DROP TABLE sample_size;
