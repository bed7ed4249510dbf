-- The object browser's and the completion's schema of 10,000 small tables, each made in a
-- transaction of its own (one transaction would need a lock for every table at once); made again
-- over itself, it stays as it is.
create schema if not exists b10k;
select format('create table if not exists b10k.%I (id integer primary key, name text)',
              'table_' || lpad(i::text, 5, '0'))
from generate_series(1, 10000) i
\gexec
