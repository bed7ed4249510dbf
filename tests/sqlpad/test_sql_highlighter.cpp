// The statement editor's colouring: what each piece of SQL is shown as, also where a comment, a
// string or a quoted name goes on over the next line.
#include "editor/sql_highlighter.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using Kind = SqlHighlighter::Kind;

namespace {

// "text@kind" for each coloured piece of the document, in order.
QStringList pieces(const QTextDocument& document, const SqlHighlighter& highlighter)
{
    const std::pair<Kind, const char*> kinds[] = { { Kind::Keyword, "keyword" }, { Kind::String, "string" },
        { Kind::Number, "number" }, { Kind::Comment, "comment" }, { Kind::QuotedName, "name" } };
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            const char* kind = "?";
            for (const auto& [k, name] : kinds)
                if (highlighter.formatOf(k) == range.format)
                    kind = name;
            out << block.text().mid(range.start, range.length) + u'@' + QLatin1String(kind);
        }
    }
    return out;
}

}  // namespace

class TestSqlHighlighter : public QObject {
    Q_OBJECT
private slots:
    void piecesAreColouredByKind_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("keywords and numbers")
            << "Select id, 12.5e3 from t10m where x = .5"
            << QStringList { "Select@keyword", "12.5e3@number", "from@keyword", "where@keyword", ".5@number" };
        QTest::newRow("string with a doubled quote")
            << "select 'it''s -- not a comment' from dual"
            << QStringList { "select@keyword", "'it''s -- not a comment'@string", "from@keyword" };
        QTest::newRow("quoted name") << R"(select "My ""Col""" from t)"
                                     << QStringList { "select@keyword",
                                            R"("My ""Col""")"
                                            "@name",
                                            "from@keyword" };
        QTest::newRow("line comment") << "select 1 -- the 'rest' from"
                                      << QStringList { "select@keyword", "1@number", "-- the 'rest' from@comment" };
        QTest::newRow("comment over two lines")
            << "select /* one\ntwo */ from"
            << QStringList { "select@keyword", "/* one@comment", "two */@comment", "from@keyword" };
        QTest::newRow("string over two lines")
            << "select 'a\nb' from" << QStringList { "select@keyword", "'a@string", "b'@string", "from@keyword" };
    }
    void piecesAreColouredByKind()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QTextDocument document;
        SqlHighlighter highlighter(&document, QApplication::palette());
        document.setPlainText(sql);
        highlighter.rehighlight();
        QCOMPARE(pieces(document, highlighter), expected);
    }
};

QTEST_MAIN(TestSqlHighlighter)
#include "test_sql_highlighter.moc"
