// What differs between the two database engines, one place per difference.
#include "utSqlDialect.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace SqlDialect {

namespace {

// Letters (any script's, not only ASCII) and "_" may start a bare word or a placeholder name,
// while digits may not, so ":1" is never taken for a placeholder.
bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The position just past a quoted run starting at from ('text' or "name", doubled quotes inside).
qsizetype SkipQuoted(const QString &sql, qsizetype from)
{
    // The character at from decides which quote closes the run, so a " inside 'text' is ordinary
    // text. Example: for 'it''s' the doubled quote at 3–4 is stepped over and the closing quote at
    // 6 gives 7.
    const QChar quote = sql.at(from);
    qsizetype i = from + 1;
    while (i < sql.size()) {
        if (sql.at(i) == quote) {
            if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote runs to the end of the text, which also ends the caller's scan.
    return i;
}

// Calls found(start, end) for every bare word outside literals and comments, and placeholder
// (start, end) for every ":Name" (start at the colon) and every unnamed "?" (an empty name).
template <typename Word, typename Placeholder>
void ScanWords(const QString &sql, Word found, Placeholder placeholder)
{
    // The branches' order matters: quotes come first so words and colons inside literals are never
    // reported, and "--" runs to the line's end. "::" is tested before ":Name" so a cast never
    // becomes a placeholder.
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            i = SkipQuoted(sql, i);
        } else if (c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-') {
            while (i < sql.size() && sql.at(i) != u'\n')
                ++i;
        } else if (c == u':' && i + 1 < sql.size() && sql.at(i + 1) == u':') {
            // Both colons are stepped over together. Stepping over only one would leave the second
            // colon followed by the type name, and the next branch would read x::text as the
            // placeholder :text.
            i += 2;   // a cast
        } else if (c == u':' && i + 1 < sql.size() && IsNameStart(sql.at(i + 1))) {
            // The placeholder's range includes its colon; the caller strips it to get the name.
            qsizetype end = i + 1;
            while (end < sql.size() && IsNamePart(sql.at(end)))
                ++end;
            placeholder(i, end);
            i = end;
        } else if (c == u'?') {
            // The range holds only the "?", so the name the caller cuts from it is empty.
            placeholder(i, i + 1);
            ++i;
        } else if (IsNameStart(c)) {
            qsizetype end = i + 1;
            while (end < sql.size() && IsNamePart(sql.at(end)))
                ++end;
            found(i, end);
            i = end;
        } else {
            // Digits, blanks and operators are passed one character at a time.
            ++i;
        }
    }
}

// Functions of the SQLite form that the server knows under another name.
const QHash<QString, QString> &RenamedFunctions()
{
    // json_each over a bound JSON array of IDs: the server reads it with quellary_id_list.
    static const QHash<QString, QString> renamed{{QStringLiteral("json_each"), QStringLiteral("quellary_id_list")}};
    // The keys are lower case because ToServer looks a word up after lowering it.
    return renamed;
}

QString WrittenTable(const QString &sql)
{
    // Only the statement's first keyword counts, and only an unquoted table name right after it.
    // Example: "  Update Stu_Main Set ..." gives "stu_main"; other statements give an empty text.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(?:insert\s+into|update|delete\s+from)\s+([A-Za-z_][A-Za-z0-9_]*))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(sql);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// Records each mixed-case bare word under its lower-case form, keeping the first spelling met.
// All-lower-case words are left out, because a lookup that finds nothing falls back to the name
// itself. Placeholders are ignored.
void AddSpellings(const QString &text, QHash<QString, QString> &spellings)
{
    ScanWords(
        text,
        [&](qsizetype start, qsizetype end) {
            const QString word = text.mid(start, end - start);
            const QString key = word.toLower();
            if (key != word && !spellings.contains(key))
                spellings.insert(key, word);
        },
        [](qsizetype, qsizetype) {});
}

const QHash<QString, QString> &SchemaSpellings()
{
    // Built once, on the first call, from the schema resource. If the resource cannot be opened
    // the map stays empty, and names then come back as the server gives them.
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> result;
        QFile schema(QStringLiteral(":/data/schema.sql"));
        if (schema.open(QIODevice::ReadOnly))
            AddSpellings(QString::fromUtf8(schema.readAll()), result);
        return result;
    }();
    return spellings;
}

} // namespace

// One pass over the statement: copied marks how much of sql is already in text. Each replacement
// copies the untouched stretch before it, appends the new form, and moves copied past the replaced
// range.
TServerStatement ToServer(const QString &sql)
{
    TServerStatement result;
    QString text;
    text.reserve(sql.size() + 16);
    qsizetype copied = 0;
    const auto copyUpTo = [&](qsizetype position) {
        text += QStringView(sql).mid(copied, position - copied);
        copied = position;
    };
    ScanWords(
        sql,
        [&](qsizetype start, qsizetype end) {
            const auto renamed = RenamedFunctions().constFind(sql.mid(start, end - start).toLower());
            if (renamed == RenamedFunctions().constEnd())
                return;
            copyUpTo(start);
            text += renamed.value();
            copied = end;
        },
        [&](qsizetype start, qsizetype end) {
            // An unnamed "?" is a placeholder of its own, as SQLite reads it; its empty name makes
            // the binding refuse the statement on both engines.
            const QString name = sql.mid(start + 1, end - start - 1);
            // A named placeholder searches the names already numbered, ignoring case. An unnamed
            // "?" starts its search at the end, so it always gets a new number. Example: ":Id ...
            // :ID ... :Name" becomes $1, $1, $2 with ParamNames {"Id", "Name"}.
            int number = name.isEmpty() ? int(result.ParamNames.size()) : 0;
            while (number < result.ParamNames.size()
                   && result.ParamNames.at(number).compare(name, Qt::CaseInsensitive) != 0)
                ++number;
            if (number == result.ParamNames.size())
                result.ParamNames.append(name);
            copyUpTo(start);
            // Numbers are index + 1 because the server's placeholders start at $1.
            text += QLatin1Char('$') + QString::number(number + 1);
            copied = end;
        });
    // Copies the rest after the last replacement, or the whole statement when nothing was
    // replaced.
    copyUpTo(sql.size());
    // "Insert Or Ignore Into ...": the server's form is "Insert Into ... On Conflict Do Nothing".
    static const QRegularExpression insertOrIgnore(QStringLiteral(R"(^(\s*insert)\s+or\s+ignore(\s+into\b))"),
                                                   QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at the text's start. "Insert Or Ignore Into T ..." keeps its two
    // captured parts and becomes "Insert Into T ...". Trailing ";", blanks and newlines are
    // chopped so the clause lands inside the statement, not after its semicolon.
    if (text.contains(insertOrIgnore)) {
        text.replace(insertOrIgnore, QStringLiteral("\\1\\2"));
        while (text.endsWith(QLatin1Char(';')) || text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        text += QStringLiteral(" ON CONFLICT DO NOTHING");
    }
    result.Text = text.toUtf8();
    // The written table is taken from the statement as the program wrote it, before any rewriting.
    const QString written = WrittenTable(sql);
    if (!written.isEmpty())
        result.WrittenTables.append(written);
    return result;
}

// Works in two stages. First each CREATE TABLE body gets its row id column rewritten, with the
// text between tables copied unchanged. Then the type rules run over the whole script. The rewrite
// must come first, because it relies on the word INTEGER, which the last rule turns into bigint.
QString SchemaToServer(const QString &sqliteSchema)
{
    struct TTypeRule {
        QRegularExpression Pattern;
        QString Replacement;
    };
    static const TTypeRule rules[] = {
        {QRegularExpression(QStringLiteral(R"(\bTEXT\s+COLLATE\s+NOCASE\b)"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("citext")},
        {QRegularExpression(QStringLiteral(R"(\bDATETIME\s+TEXT\b)"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("timestamp(0)")},
        {QRegularExpression(QStringLiteral(R"(\bREAL\b)")), QStringLiteral("double precision")},
        {QRegularExpression(QStringLiteral(R"(\bINTEGER\b)")), QStringLiteral("bigint")},
    };
    // A row id column takes the next number of the table's ID counter when a row comes without
    // one; explicit IDs stay possible (the counter starts after the rows already there).
    static const QRegularExpression table(QStringLiteral(R"(CREATE\s+TABLE\s+(\w+)\s*\(([^;]*)\);)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rowID(QStringLiteral(R"((\w+)\s+INTEGER\s+PRIMARY\s+KEY\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString schema;
    qsizetype copied = 0;
    for (auto tables = table.globalMatch(sqliteSchema); tables.hasNext();) {
        const QRegularExpressionMatch match = tables.next();
        QString body = match.captured(2);
        const QRegularExpressionMatch key = rowID.match(body);
        if (key.hasMatch())
            body.replace(key.capturedStart(), key.capturedLength(),
                         QStringLiteral("%1 bigint PRIMARY KEY DEFAULT quellary_next_id('%2', '%3', 1)")
                             .arg(key.captured(1), match.captured(1).toLower(), key.captured(1).toLower()));
        // Copies everything from the end of the previous body through "CREATE TABLE name (". The
        // body's closing ");" is copied with the next stretch.
        schema += QStringView(sqliteSchema).mid(copied, match.capturedStart(2) - copied);
        schema += body;
        copied = match.capturedEnd(2);
    }
    schema += QStringView(sqliteSchema).mid(copied);
    // The rules also reach tables without a row id and every other statement in the script.
    for (const TTypeRule &rule : rules)
        schema.replace(rule.Pattern, rule.Replacement);
    return schema;
}

QString ServerSupportScript()
{
    // Every statement is CREATE OR REPLACE or IF NOT EXISTS, so running the script again does not
    // fail. In quellary_next_id, a table whose highest ID is 40 and has no counter gets 41. If its
    // rows are then deleted down to 10, the counter still yields 42, because greatest(41 + 1, 11)
    // is 42.
    return QStringLiteral(R"SQL(
CREATE EXTENSION IF NOT EXISTS citext;
-- Val(text): leading blanks skipped, the longest numeric prefix, else 0.
CREATE OR REPLACE FUNCTION Val(text) RETURNS numeric LANGUAGE sql IMMUTABLE AS
$$ SELECT coalesce((regexp_match($1, '^[ \t]*([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+))'))[1]::numeric, 0) $$;
CREATE OR REPLACE FUNCTION Val(numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS
$$ SELECT coalesce($1, 0) $$;
-- Str(number): the number as text, with a leading blank when it is not negative.
CREATE OR REPLACE FUNCTION Str(numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN $1 >= 0 THEN ' ' ELSE '' END || trim_scale($1)::text $$;
CREATE OR REPLACE FUNCTION Str(double precision) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT Str($1::numeric) $$;
-- New IDs: one counter row a table's ID column, stepped under its row lock, so two computers
-- never take the same number and a deleted row's number is not handed out again. The counter
-- also steps over rows written with IDs of their own (built by init, copied by migrate); an
-- empty table's first number is first_id.
CREATE TABLE IF NOT EXISTS quellary_id_counter (name text PRIMARY KEY, last_id bigint NOT NULL);
CREATE OR REPLACE FUNCTION quellary_next_id(tbl text, col text, first_id bigint) RETURNS bigint LANGUAGE plpgsql VOLATILE AS
$$
DECLARE above_rows bigint; next_id bigint;
BEGIN
  EXECUTE format('SELECT coalesce(max(%I) + 1, $1) FROM %I', col, tbl) INTO above_rows USING first_id;
  INSERT INTO quellary_id_counter AS c (name, last_id) VALUES (tbl || '.' || col, above_rows)
    ON CONFLICT (name) DO UPDATE SET last_id = greatest(c.last_id + 1, above_rows)
    RETURNING last_id INTO next_id;
  RETURN next_id;
END
$$;
-- A bound ID list: the JSON array of numbers as rows of one column "value".
CREATE OR REPLACE FUNCTION quellary_id_list(text) RETURNS TABLE(value bigint) LANGUAGE sql IMMUTABLE AS
$$ SELECT e::bigint FROM json_array_elements_text($1::json) AS ids(e) $$;
)SQL");
}

QStringList ColumnSpellings(const QStringList &serverNames, const QString &statementText)
{
    // Spellings found in this statement, aliases included, win over the schema's spellings.
    QHash<QString, QString> spellings;
    AddSpellings(statementText, spellings);
    QStringList result;
    result.reserve(serverNames.size());
    for (const QString &name : serverNames) {
        const auto inStatement = spellings.constFind(name);
        // The lookup uses the server's name as it comes, which matches the lower-case keys.
        // Example: "fstucount" from "Count(...) as FStuCount" returns "FStuCount"; a name found in
        // neither place is returned unchanged.
        result.append(inStatement != spellings.constEnd() ? inStatement.value() : SchemaSpellings().value(name, name));
    }
    return result;
}

} // namespace SqlDialect
