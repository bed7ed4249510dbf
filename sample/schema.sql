-- Vantorin sample database: schema.
-- Portable between SQLite and PostgreSQL; load order: schema.sql, data.sql, then
-- bulk_sqlite.sql or bulk_postgres.sql.

CREATE TABLE departments (
    department_id INTEGER PRIMARY KEY,
    name          VARCHAR(40) NOT NULL UNIQUE,
    location      VARCHAR(40)
);

CREATE TABLE salary_grades (
    grade       INTEGER PRIMARY KEY,
    low_salary  NUMERIC(10,2) NOT NULL,
    high_salary NUMERIC(10,2) NOT NULL,
    CHECK (low_salary <= high_salary)
);

CREATE TABLE employees (
    employee_id   INTEGER PRIMARY KEY,
    first_name    VARCHAR(30) NOT NULL,
    last_name     VARCHAR(30) NOT NULL,
    job_title     VARCHAR(40) NOT NULL,
    manager_id    INTEGER REFERENCES employees (employee_id),
    department_id INTEGER NOT NULL REFERENCES departments (department_id),
    hire_date     DATE NOT NULL,
    salary        NUMERIC(10,2) NOT NULL,
    commission    NUMERIC(10,2),
    email         VARCHAR(60)
);

CREATE TABLE customers (
    customer_id  INTEGER PRIMARY KEY,
    name         VARCHAR(60) NOT NULL,
    city         VARCHAR(40),
    country      VARCHAR(40) NOT NULL,
    phone        VARCHAR(30),
    credit_limit NUMERIC(12,2),
    sales_rep_id INTEGER REFERENCES employees (employee_id),
    created_at   TIMESTAMP NOT NULL
);

CREATE TABLE products (
    product_id   INTEGER PRIMARY KEY,
    name         VARCHAR(60) NOT NULL,
    category     VARCHAR(30) NOT NULL,
    unit_price   NUMERIC(10,2) NOT NULL,
    weight_kg    DOUBLE PRECISION,
    discontinued BOOLEAN NOT NULL,
    description  VARCHAR(200)
);

CREATE TABLE orders (
    order_id     INTEGER PRIMARY KEY,
    customer_id  INTEGER NOT NULL REFERENCES customers (customer_id),
    employee_id  INTEGER REFERENCES employees (employee_id),
    order_date   DATE NOT NULL,
    shipped_date DATE,
    status       VARCHAR(10) NOT NULL,
    freight      NUMERIC(8,2) NOT NULL,
    remarks      VARCHAR(100)
);

CREATE TABLE order_lines (
    order_id   INTEGER NOT NULL REFERENCES orders (order_id),
    line_no    INTEGER NOT NULL,
    product_id INTEGER NOT NULL REFERENCES products (product_id),
    quantity   INTEGER NOT NULL CHECK (quantity > 0),
    unit_price NUMERIC(10,2) NOT NULL,
    discount   NUMERIC(4,2),
    PRIMARY KEY (order_id, line_no)
);

CREATE INDEX orders_customer ON orders (customer_id);
CREATE INDEX order_lines_product ON order_lines (product_id);

CREATE VIEW employee_directory AS
SELECT e.employee_id, e.first_name, e.last_name, e.job_title, d.name AS department,
       m.last_name AS manager_last_name
FROM employees e
JOIN departments d ON d.department_id = e.department_id
LEFT JOIN employees m ON m.employee_id = e.manager_id;
