// Grid descriptions: writing and reading back, error texts for bad input, the column-name markers
// other components rely on, and a property test over random, truncated and mutated texts.
#include "platform/grid/description.h"
#include "platform/grid/tilde_text.h"

#include <QRandomGenerator>
#include <QTest>

using grid::ColumnDef;
using grid::Description;

// Checks Description::parse and toText against each other: a description is written, read back and
// compared, while arbitrary text must end either in an equal second reading or in an error that
// names a line. The assertions about parsing go through parseInto, and checkParsesSafely builds on
// it for text of unknown validity. Table-driven slots hold the fixed cases; the random slots send
// drawn names, texts and whole descriptions through the same checks from fixed seeds.
// namesByMarkers finds column names without the parser, so the written text is also held to what a
// plain marker search yields.
Q_DECLARE_METATYPE(Description)

namespace {

// The parse as the assertions read it: the error text (empty on success), out set only on success.
QString parseInto(const QString& text, Description& out)
{
    rt::ResultOf<Description> parsed = Description::parse(text);
    if (parsed.ok())
        out = parsed.value();
    // Read on both paths: the assertions compare this with an empty QString, so they count on
    // error() being empty after a successful parse.
    return parsed.error();
}

// Sets just these three fields; the rest keep ColumnDef's defaults, which the round trips then
// compare as well.
ColumnDef column(QString name, db::ColumnType type, QString heading = {})
{
    ColumnDef c;
    c.name = std::move(name);
    c.type = type;
    c.heading = std::move(heading);
    return c;
}

// A fixture chosen for its awkward characters: quotes, tildes, a CR LF and a tab in the query,
// quotes and a tilde in a heading. errors() and the blank-text test also use it as a non-default
// starting value.
Description employees()
{
    Description d;
    d.updateTable = QStringLiteral("emp");
    d.keyColumns = { QStringLiteral("emp_id"), QStringLiteral("other") };
    d.query = QStringLiteral("select \"X\" from t where a = '~' and b = 'line\r\nnext\tcol'");
    ColumnDef id = column(QStringLiteral("emp_id"), db::ColumnType::Integer, QStringLiteral("Emp Id"));
    id.dbTable = QStringLiteral("emp");
    id.dbColumn = QStringLiteral("emp_id");
    id.key = id.update = true;
    id.nullable = false;
    ColumnDef other = column(QStringLiteral("other"), db::ColumnType::Text, QStringLiteral("say \"hi\" ~ there"));
    other.dbTable = QStringLiteral("emp");
    other.dbColumn = QStringLiteral("other");
    other.key = other.update = true;
    other.dbType = QStringLiteral("varchar(20)");
    other.bold = true;
    other.width = 12;
    other.editable = false;
    // The third column has no dbTable or dbColumn, so a computed expression is written and read
    // beside two table columns.
    d.columns = { id, other, column(QStringLiteral("count(*)"), db::ColumnType::Any, QStringLiteral("Count")) };
    return d;
}

// The column-name list exactly as the windows compute it: the text between "column(name=" and the
// next " band=detail", searching on behind each " band=detail".
QStringList namesByMarkers(const QString& text)
{
    QStringList names;
    qsizetype end = 0;
    for (;;) {
        const qsizetype start = text.indexOf(QLatin1String("column(name="), end);
        if (start < 0)
            break;
        // A name may hold blanks, so it ends at the whole marker and not at the first blank. A
        // name with no marker behind it ends the scan and is left out.
        const qsizetype band = text.indexOf(QLatin1String(" band=detail"), start + 1);
        if (band < 0)
            break;
        // The opening marker is 12 characters long. For "column(name=id band=detail" start is 0
        // and band is 14, so mid(12, 2) gives "id".
        names.append(text.mid(start + 12, band - start - 12));
        end = band;
    }
    return names;
}

// Draws 1 to 8 characters, among them blanks, quotes, tildes and parentheses, and passes them
// through validName so that the result is a legal column name. Blank draws all use the number 1,
// so names can repeat; randomDescription drops the repeats.
QString randomName(QRandomGenerator& random)
{
    static const QString alphabet = QStringLiteral("abcXYZ_09 ()*\"~=.,äß€");
    QString name;
    const int length = 1 + random.bounded(8);
    for (int i = 0; i < length; ++i)
        name += alphabet[random.bounded(int(alphabet.size()))];
    return Description::validName(name, 1);
}

QString randomText(QRandomGenerator& random, int maxLength)
{
    // The letters r, n and t are here to land behind a tilde: a plain "~n" has to come back as two
    // characters, not as a line break. The emoji is two UTF-16 units and one unit is drawn at a
    // time, so texts can also hold half of a surrogate pair.
    static const QString alphabet = QStringLiteral("ab \"~\r\n\t()=,.;é😀rnt");
    QString text;
    // bounded() excludes its limit, so the + 1 makes maxLength reachable; 0 gives an empty text.
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text += alphabet[random.bounded(int(alphabet.size()))];
    return text;
}

// Builds only descriptions that must survive a round trip, so what parse rejects, such as repeated
// column names or negative widths, is kept out here.
Description randomDescription(QRandomGenerator& random)
{
    Description d;
    if (random.bounded(2)) {
        // Names may hold the separators of the properties they are written in ('.' and ',').
        d.updateSchema = random.bounded(2) ? randomText(random, 4) : QString();
        d.updateTable = randomText(random, 6);
        // The first key may be empty or contain a comma; the second is k0 to k8, so the list never
        // consists of an empty name alone.
        d.keyColumns = { randomText(random, 3), QStringLiteral("k%1").arg(random.bounded(9)) };
    }
    d.query = randomText(random, 40);
    const int columns = random.bounded(6);
    for (int i = 0; i < columns; ++i) {
        // Casts 0 to 8 to a column type, the same range roundTrip_data walks through. Both loops
        // depend on those nine values being types that the text form can express.
        ColumnDef c = column(randomName(random), db::ColumnType(random.bounded(9)), randomText(random, 12));
        // parse refuses a column given twice, so a repeated name is skipped and the description
        // may end up with fewer columns than were drawn.
        if (d.columnIndex(c.name) >= 0)
            continue;
        if (random.bounded(2)) {
            c.dbTable = random.bounded(2) ? randomText(random, 5) : QString();
            // The added x keeps dbColumn from being empty, while dbTable may be. A table without a
            // column is therefore never generated.
            c.dbColumn = randomText(random, 5) + u'x';
        }
        c.key = random.bounded(2);
        c.update = random.bounded(2);
        c.nullable = random.bounded(2);
        c.bold = random.bounded(2);
        c.editable = random.bounded(2);
        // Two draws in three leave the width at 0; the others give 0 to 99.
        c.width = random.bounded(3) ? 0 : random.bounded(100);
        d.columns.push_back(c);
    }
    return d;
}

// Whatever the text, parsing ends with a description or an error text; what parses writes and
// reads back to the same description.
void checkParsesSafely(const QString& text)
{
    Description first;
    const QString error = parseInto(text, first);
    if (!error.isEmpty()) {
        // A rejected text must name the line at fault; the wording after that is pinned in
        // errors_data.
        QVERIFY2(error.startsWith(QLatin1String("line ")), qPrintable(error));
        return;
    }
    Description second;
    // The input may be loosely laid out, so it is not compared with toText(). The first reading is
    // written out and read again, and the two descriptions are compared.
    const QString again = parseInto(first.toText(), second);
    QVERIFY2(again.isEmpty(), qPrintable(again + QStringLiteral(" in:\n") + first.toText()));
    QVERIFY2(first == second, qPrintable(first.toText() + QStringLiteral("\nread back as\n") + second.toText()));
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name without the suffix, which then runs once for each row.
class TestGridDescription : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void textIsCanonical();
    void errors_data();
    void errors();
    void blankTextIsAGridWithoutColumns();
    void markersGiveColumnNames();
    void validNameKeepsMarkersApart_data();
    void validNameKeepsMarkersApart();
    void tildeEscapes_data();
    void tildeEscapes();
    void storedQueryEscapes_data();
    void storedQueryEscapes();
    void headings_data();
    void headings();
    void randomTextsNeverBreakParsing();
    void randomDescriptionsRoundTrip();
    void truncatedAndMutatedTexts();
};

void TestGridDescription::roundTrip_data()
{
    QTest::addColumn<Description>("description");
    QTest::newRow("empty columns") << Description();
    QTest::newRow("employees") << employees();
    // Only the description's own table, keys and query are cleared; the columns keep their dbTable
    // names and key flags, which must survive without a table element.
    Description noTable = employees();
    noTable.updateTable.clear();
    noTable.keyColumns.clear();
    noTable.query.clear();
    QTest::newRow("no table, no query") << noTable;
    // Keys with no update table still need a table element, the case behind the second half of the
    // condition in roundTrip's line count.
    Description keysOnly;
    keysOnly.keyColumns = { QStringLiteral("a") };
    keysOnly.columns = { column(QStringLiteral("a"), db::ColumnType::Date) };
    QTest::newRow("keys without table") << keysOnly;
    Description every;
    for (int t = 0; t < 9; ++t)
        every.columns.push_back(column(QStringLiteral("c%1").arg(t), db::ColumnType(t), QStringLiteral("H %1").arg(t)));
    QTest::newRow("every type") << every;
    Description choices;
    ColumnDef rating = column(QStringLiteral("rating"), db::ColumnType::Text);
    // The values hold the likely separators: a comma, a leading blank and a quote inside a value.
    rating.choices = { QStringLiteral("G"), QStringLiteral("PG-13"), QStringLiteral("a,b"), QStringLiteral(" x\"y") };
    choices.columns = { rating };
    QTest::newRow("an enum's values") << choices;
}

void TestGridDescription::roundTrip()
{
    QFETCH(Description, description);
    Description read;
    const QString text = description.toText();
    QCOMPARE(parseInto(text, read), QString());
    QVERIFY2(read == description, qPrintable(text));
    // The employees query contains CR LF, so this holds only if line breaks inside values are
    // written as escapes.
    QVERIFY(!text.contains(u'\r'));
    // Two lines for release and style, one per column, and one each for a query and a table
    // element if present. For employees that is 2 + 3 + 1 + 1 = 7; a raw line break in its query
    // would raise the count.
    QCOMPARE(text.count(u'\n'),
        2 + int(description.columns.size()) + (description.query.isEmpty() ? 0 : 1)
            + (description.updateTable.isEmpty() && description.keyColumns.isEmpty() ? 0 : 1));
}

void TestGridDescription::textIsCanonical()
{
    // Already in the exact form toText() writes, so a change to the writer's property order,
    // quoting or defaults shows up in the comparison below.
    const QString text = QStringLiteral(
        "release 1;\n"
        "style(type=grid)\n"
        "table(update=\"emp\" key=\"emp_id\")\n"
        "query(sql=\"select ~\"X~\" from t where a = '~~'\")\n"
        "column(name=emp_id band=detail type=integer heading=\"Emp Id\" dbname=\"emp.emp_id\" key=yes update=yes)\n");
    Description d;
    QCOMPARE(parseInto(text, d), QString());
    QCOMPARE(d.query, QStringLiteral("select \"X\" from t where a = '~'"));
    QCOMPARE(d.toText(), text);
    // Blank lines, CR LF line ends and blanks around elements are accepted too.
    Description loose;
    QString crlf = text;
    // Each line end becomes CR LF, a blank line and a two-blank indent. The query holds no real
    // line break, so its value is not touched.
    crlf.replace(QLatin1String("\n"), QLatin1String("\r\n\r\n  "));
    QCOMPARE(parseInto(crlf, loose), QString());
    QVERIFY(loose == d);
}

void TestGridDescription::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString head = QStringLiteral("release 1;\nstyle(type=grid)\n");
    QTest::newRow("release 2") << QStringLiteral("release 2;") << "line 1: unsupported release 2";
    QTest::newRow("release twice") << QStringLiteral("release 1;\nrelease 1;") << "line 2: release given twice";
    QTest::newRow("not an element") << head + "hello"
                                    << "line 3: expected an element such as column(...)";
    QTest::newRow("unknown element") << head + "bogus(a=1)"
                                     << "line 3: unknown element \"bogus\"";
    QTest::newRow("no closing") << head + "query(sql=\"x\""
                                << "line 3: the element does not end with \")\"";
    QTest::newRow("unterminated") << head + "query(sql=\"x)"
                                  << "line 3: unterminated string for sql";
    // The tilde turns the last quote into an escaped one, so the string runs on to the end of the
    // line.
    QTest::newRow("tilde before end") << head + "query(sql=\"x~\")"
                                      << "line 3: unterminated string for sql";
    // The line does end with ")", unlike the "no closing" case, but the element was closed
    // earlier.
    QTest::newRow("text after") << head + "query(sql=\"x\") y)"
                                << "line 3: text after the closing \")\"";
    QTest::newRow("style type") << QStringLiteral("style(type=form)") << "line 1: unsupported style type \"form\"";
    QTest::newRow("style twice") << head + "style(type=grid)"
                                 << "line 3: style given twice";
    QTest::newRow("unknown property") << head + "query(sql=\"x\" args=1)"
                                      << "line 3: unknown property \"args\" in query";
    // The name must come first because the marker search looks for "column(name=" as one piece.
    QTest::newRow("column without name") << head + "column(type=text band=detail)"
                                         << "line 3: a column element must start with \"column(name=\"";
    QTest::newRow("column without band") << head + "column(name=a type=text)"
                                         << "line 3: the column has no \" band=detail\" after its name";
    QTest::newRow("empty name") << head + "column(name= band=detail type=text)"
                                << "line 3: a column without a name";
    QTest::newRow("other band") << head + "column(name=a band=header type=text)"
                                << "line 3: bad value \"header\" for band";
    QTest::newRow("bad type") << head + "column(name=a band=detail type=string)"
                              << "line 3: bad value \"string\" for type";
    QTest::newRow("no type") << head + "column(name=a band=detail)"
                             << "line 3: column \"a\" has no type";
    QTest::newRow("bad flag") << head + "column(name=a band=detail type=text key=maybe)"
                              << "line 3: bad value \"maybe\" for key";
    QTest::newRow("bad width") << head + "column(name=a band=detail type=text width=-3)"
                               << "line 3: bad value \"-3\" for width";
    // The second column differs in type, so the name alone makes it a duplicate, and the error
    // points to the later line.
    QTest::newRow("twice") << head + "column(name=a band=detail type=text)\ncolumn(name=a band=detail type=real)"
                           << "line 4: column \"a\" given twice";
    QTest::newRow("property twice") << head + "column(name=a band=detail type=text type=real)"
                                    << "line 3: property \"type\" given twice";
}

void TestGridDescription::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    Description d = employees();
    QCOMPARE(parseInto(text, d), error);
    // parseInto copies only when ok() is true, so this would catch a parse that gives an error
    // text and still reports success.
    QVERIFY2(d == employees(), "a failed parse leaves the target unchanged");
}

void TestGridDescription::blankTextIsAGridWithoutColumns()
{
    for (const QString& blank : { QString(), QStringLiteral(" \r\n\n\t") }) {
        // Starts filled, so the comparison shows that a blank text replaces the old content with
        // an empty description.
        Description d = employees();
        QCOMPARE(parseInto(blank, d), QString());
        QVERIFY(d == Description());
    }
}

void TestGridDescription::markersGiveColumnNames()
{
    Description d = employees();
    d.columns.push_back(column(QStringLiteral("a b"), db::ColumnType::Text));
    // Written as "column(name=x band band=detail", this name ends like the start of the marker;
    // the search must pass the first " band".
    d.columns.push_back(column(QStringLiteral("x band"), db::ColumnType::Text));
    QStringList expected;
    for (const ColumnDef& c : d.columns)
        expected.append(c.name);
    QCOMPARE(namesByMarkers(d.toText()), expected);

    // No release or style line: the parser accepts bare column elements as well.
    const QString windowsExample = QStringLiteral("column(name=emp_id band=detail type=integer)\n"
                                                  "column(name=ename band=detail type=text)\n");
    QCOMPARE(namesByMarkers(windowsExample), (QStringList { QStringLiteral("emp_id"), QStringLiteral("ename") }));
    Description parsed;
    QCOMPARE(parseInto(windowsExample, parsed), QString());
    QCOMPARE(parsed.columns.size(), size_t(2));
    QCOMPARE(parsed.columns[1].name, QStringLiteral("ename"));
}

void TestGridDescription::validNameKeepsMarkersApart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("valid");
    QTest::newRow("plain") << "emp_id"
                           << "emp_id";
    QTest::newRow("expression") << "count(*)"
                                << "count(*)";
    // Replacing the blank before "band" is enough to break the marker; the rest of the name stays.
    QTest::newRow("band inside") << "a band=detail"
                                 << "a_band=detail";
    // CR and LF are replaced one for one, giving two underscores.
    QTest::newRow("line break") << "a\r\nb"
                                << "a__b";
    QTest::newRow("empty") << ""
                           << "compute_0007";
    QTest::newRow("blank") << "  "
                           << "compute_0007";
}

void TestGridDescription::validNameKeepsMarkersApart()
{
    QFETCH(QString, name);
    QFETCH(QString, valid);
    // The number is used just for names that are empty or blank, padded to four digits: 7 gives
    // "compute_0007".
    QCOMPARE(Description::validName(name, 7), valid);
    Description d;
    // A second column follows so that a marker left inside the first name would show up as a cut
    // or extra name in the list.
    d.columns = { column(valid, db::ColumnType::Text), column(QStringLiteral("next"), db::ColumnType::Text) };
    QCOMPARE(namesByMarkers(d.toText()), (QStringList { valid, QStringLiteral("next") }));
}

void TestGridDescription::tildeEscapes_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("nothing") << "abc"
                             << "abc";
    QTest::newRow("quote") << "say \"x\""
                           << "say ~\"x~\"";
    QTest::newRow("tilde") << "a~b"
                           << "a~~b";
    // The tilde is doubled and the quote gets a tilde of its own, three in all. Escaping quotes
    // first and tildes afterwards would double the quote's tilde too.
    QTest::newRow("tilde quote") << "~\""
                                 << "~~~\"";
    QTest::newRow("controls") << "a\r\nb\tc"
                              << "a~r~nb~tc";
    QTest::newRow("unicode") << "Größe €"
                             << "Größe €";
}

void TestGridDescription::tildeEscapes()
{
    QFETCH(QString, plain);
    QFETCH(QString, escaped);
    QCOMPARE(grid::escapeTilde(plain), escaped);
    QCOMPARE(grid::unescapeTilde(escaped), plain);
}

// A narrower escape than escapeTilde: quotes get a tilde, while existing tildes, line breaks and
// tabs are left as they are.
void TestGridDescription::storedQueryEscapes_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("stored");
    QTest::newRow("no quotes") << "select * from t"
                               << "select * from t";
    QTest::newRow("quoted name") << "select \"X\" from t"
                                 << "select ~\"X~\" from t";
    QTest::newRow("tilde stays") << "select '~' from t"
                                 << "select '~' from t";
    // The query's own tilde is not doubled; the second one belongs to the quote, and unescaping
    // removes just that one.
    QTest::newRow("tilde then quote") << "select '~\"' from t"
                                      << "select '~~\"' from t";
    QTest::newRow("line breaks stay") << "  SELECT count(*) as tbl_rows  \r\n    FROM cms.stock"
                                      << "  SELECT count(*) as tbl_rows  \r\n    FROM cms.stock";
}

void TestGridDescription::storedQueryEscapes()
{
    QFETCH(QString, query);
    QFETCH(QString, stored);
    QCOMPARE(grid::escapeQuotes(query), stored);
    QCOMPARE(grid::unescapeQuotes(stored), query);
}

void TestGridDescription::headings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("heading");
    QTest::newRow("snake") << "emp_id"
                           << "Emp Id";
    QTest::newRow("upper") << "TABLE_NAME"
                           << "Table Name";
    QTest::newRow("expression") << "count(*)"
                                << "Count(*)";
    QTest::newRow("digits") << "col_2b"
                            << "Col 2b";
    QTest::newRow("camel case") << "ArtistId"
                                << "Artist Id";
    QTest::newRow("lower camel case") << "unitPrice"
                                      << "Unit Price";
    // In a run of capitals the break falls before the last one, which starts the next word: HTML,
    // then Page.
    QTest::newRow("capitals then a word") << "HTMLPage"
                                          << "Html Page";
    QTest::newRow("one word") << "artistid"
                              << "Artistid";
}

void TestGridDescription::headings()
{
    QFETCH(QString, name);
    QFETCH(QString, heading);
    QCOMPARE(Description::headingFor(name), heading);
}

void TestGridDescription::randomTextsNeverBreakParsing()
{
    // The fixed seed makes every run draw the same texts, so a failure can be repeated.
    QRandomGenerator random(20240611);
    static const QStringList pieces = { QStringLiteral("release 1;"), QStringLiteral("style(type=grid)"),
        QStringLiteral("column(name="), QStringLiteral(" band=detail"), QStringLiteral(" type=integer"),
        QStringLiteral(" heading=\""), QStringLiteral("~\""), QStringLiteral("~"), QStringLiteral("\""),
        QStringLiteral(")"), QStringLiteral("("), QStringLiteral("\n"), QStringLiteral(" "), QStringLiteral("="),
        QStringLiteral("key=yes"), QStringLiteral("table(update=\"t\" key=\"a,b\")"), QStringLiteral("query(sql=\""),
        QStringLiteral("x"), QStringLiteral("width=12"), QStringLiteral("\r"), QStringLiteral("\t"),
        QString(QChar(0)) };
    for (int i = 0; i < 4000; ++i) {
        QString text;
        const int count = random.bounded(30);
        // Seven draws in eight take a fragment of the format, so that many texts get past the
        // first checks of the parser; the eighth is a single character from 0x20 to 0x2FFF.
        for (int k = 0; k < count; ++k)
            text += random.bounded(8) ? pieces[random.bounded(int(pieces.size()))]
                                      : QString(QChar(char16_t(random.bounded(0x20, 0x3000))));
        checkParsesSafely(text);
        // A failed QVERIFY2 returns from checkParsesSafely alone, so the loop has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestGridDescription::randomDescriptionsRoundTrip()
{
    QRandomGenerator random(777);
    for (int i = 0; i < 2000; ++i) {
        const Description d = randomDescription(random);
        Description read;
        const QString text = d.toText();
        QCOMPARE(parseInto(text, read), QString());
        QVERIFY2(read == d, qPrintable(text));
    }
}

void TestGridDescription::truncatedAndMutatedTexts()
{
    QRandomGenerator random(4242);
    const QString valid = employees().toText();
    // Runs from the empty text up to and including the whole one, so cuts fall inside escapes,
    // markers and values too.
    for (qsizetype cut = 0; cut <= valid.size(); ++cut) {
        checkParsesSafely(valid.left(cut));
        if (QTest::currentTestFailed())
            return;
    }
    // Mostly characters with a meaning in the format, so an edit tends to break or shift its
    // structure.
    static const QString alphabet = QStringLiteral("~\"() =\n\rab_,;");
    for (int i = 0; i < 4000; ++i) {
        QString text = randomDescription(random).toText();
        const int edits = 1 + random.bounded(4);
        // A removal could leave the text empty, and then there would be no valid position to draw.
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const qsizetype at = random.bounded(int(text.size()));
            const QChar c = alphabet[random.bounded(int(alphabet.size()))];
            switch (random.bounded(3)) {
            case 0:
                text.insert(at, c);
                break;
            case 1:
                text.remove(at, 1);
                break;
            default:
                text[at] = c;
                break;
            }
        }
        checkParsesSafely(text);
        if (QTest::currentTestFailed())
            return;
    }
}

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestGridDescription)
#include "test_grid_description.moc"
