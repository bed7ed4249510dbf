// The unbounded string arrays of the relation record: positions from 1, growth on assignment, empty
// positions skipped by the readers.
#include "multi/string_array.h"

#include <QtTest>

class TestStringArray : public QObject {
    Q_OBJECT
private slots:
    void growsOnAssignmentAndSkipsEmptyPositions()
    {
        string_array a;
        QVERIFY(a.isEmpty());
        QCOMPARE(a.at(1), QString());
        a.set(3, QStringLiteral("dept"));
        QCOMPARE(a.length(), 3);
        QCOMPARE(a.at(1), QString());
        QCOMPARE(a.at(3), QStringLiteral("dept"));
        QCOMPARE(a.at(4), QString());
        a.set(0, QStringLiteral("ignored"));
        a.set(5, QStringLiteral("emp"));
        a.set(4, QStringLiteral("dept"));
        QCOMPARE(a.filledPositions(), (QList<int> { 3, 4, 5 }));
        a.clearValue(QStringLiteral("dept"));
        QCOMPARE(a.length(), 5);
        QCOMPARE(a.filledPositions(), QList<int> { 5 });
        string_array copy = a;
        copy.set(1, QStringLiteral("x"));
        QCOMPARE(a.at(1), QString());  // a value: copies are apart
    }
};

QTEST_APPLESS_MAIN(TestStringArray)
#include "test_string_array.moc"
