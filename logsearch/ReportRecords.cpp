/*
 * Turns report entries into TSV or JSON Lines records. AppendRecord drives a TRecordWriter through
 * the fields in kRecordFields order. Before each value the writer adds the separator, and in JSON
 * the field's name. It converts log texts from the code page and file names from file-system text
 * to UTF-8, then escapes them for the format. SplitTsvRecord undoes the TSV escapes, and
 * AppendJsonFromTsv rebuilds a JSON Lines record from a kept TSV line.
 */
#include "ReportRecords.h"

#include <cstdio>
#include <iterator>

#include "Platform.h"
#include "TextPrimitives.h"
#include "Utf8.h"

namespace varn {

namespace {

// Tabs and line breaks would end a value or a record: written as \t, \n, \r, and the
// backslash that begins them as \\.
void AppendTsvText(std::string& out, std::string_view utf8) {
    // The backslash is escaped too, so the escapes stay unambiguous: a literal backslash-t in a
    // text becomes "\\t", which SplitTsvRecord reads back as a backslash and a t.
    for (const char c : utf8) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
}

// A JSON string, quotes included; control characters escaped, the rest UTF-8 as it stands.
void AppendJsonText(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Writes the fields one by one in either format.
class TRecordWriter {
public:
    TRecordWriter(std::string& out, TRecordFormat format, const TCodePage& codePage)
        : FOut(out), FFormat(format), FCodePage(codePage) {
        // The opening brace is written here, so each record needs its own writer and exactly one
        // End call to close it.
        if (FFormat == TRecordFormat::JsonLines) FOut += '{';
    }
    void LogText(std::string_view codePageText) {
        FUtf8.clear();
        FCodePage.AppendUtf8(FUtf8, codePageText);
        Text(FUtf8);
    }
    void FileText(std::string_view fileSystemText) {
        FUtf8.clear();
        AppendValidUtf8(FUtf8, platform::ForDisplay(fileSystemText));
        Text(FUtf8);
    }
    void Number(std::int64_t value) {
        Name();
        FOut += std::to_string(value);
    }
    // JSON's null; an empty value in TSV.
    void Null() {
        Name();
        // In TSV nothing is written, which leaves the field empty between its separators.
        if (FFormat == TRecordFormat::JsonLines) FOut += "null";
    }
    void End() { FOut += FFormat == TRecordFormat::JsonLines ? "}\n" : "\n"; }

private:
    void Text(std::string_view utf8) {
        Name();
        if (FFormat == TRecordFormat::JsonLines) AppendJsonText(FOut, utf8);
        else AppendTsvText(FOut, utf8);
    }
    // The separator before a field, and in JSON its name.
    void Name() {
        // FField counts the fields written so far and picks the name from kRecordFields. For the
        // third field, TSV writes a tab, while JSON writes a comma followed by "char": and the
        // value.
        if (FField > 0) FOut += FFormat == TRecordFormat::JsonLines ? ',' : '\t';
        if (FFormat == TRecordFormat::JsonLines) {
            AppendJsonText(FOut, kRecordFields[FField]);
            FOut += ':';
        }
        ++FField;
    }

    std::string& FOut;
    TRecordFormat FFormat;
    const TCodePage& FCodePage;
    std::string FUtf8;
    std::size_t FField = 0;
};

}  // namespace

std::string RecordHeader(TRecordFormat format) {
    std::string header;
    // JSON Lines has no header row, so the result is an empty string.
    if (format != TRecordFormat::Tsv) return header;
    for (const std::string_view name : kRecordFields) {
        if (!header.empty()) header += '\t';
        header += name;
    }
    header += '\n';
    return header;
}

void AppendRecord(std::string& out, TRecordFormat format, const TReportEntry& entry,
                  std::string_view file, const TCodePage& codePage) {
    const TReportFields& f = entry.Fields;
    TRecordWriter w(out, format, codePage);
    w.LogText(f.Date);
    w.LogText(f.Time);
    w.LogText(f.CharName);
    w.LogText(f.CharInfo);
    w.LogText(f.PeerName);
    w.LogText(f.PeerInfo);
    w.Number(f.Action);
    w.LogText(f.ActionName);
    w.Number(f.ItemType);
    w.Number(f.Amount);
    w.Number(f.ItemId);
    w.FileText(file);
    w.Number(static_cast<std::int64_t>(entry.Origin.LineNumber));
    // With no warning, JSON gets null and TSV gets an empty last field; AppendJsonFromTsv turns
    // that empty field back into null.
    if (entry.Warning.empty()) w.Null();
    else w.LogText(entry.Warning);
    w.End();
    static_assert(std::size(kRecordFields) == 14, "a field written for every name");
}

std::vector<std::string> SplitTsvRecord(std::string_view record) {
    // The list starts with one empty field and each tab adds another, so "a\tb" gives {"a","b"}
    // and an empty record gives one empty field.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < record.size()) {
            const char e = record[++i];
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

void AppendJsonFromTsv(std::string& out, std::string_view record) {
    // The numbers of a record, by field: action, item_type, amount, item_id, line.
    constexpr bool kNumber[] = {false, false, false, false, false, false, true,
                                false, true,  true,  true,  false, true,  false};
    static_assert(std::size(kNumber) == std::size(kRecordFields));
    const std::vector<std::string> fields = SplitTsvRecord(record);
    out += '{';
    for (std::size_t i = 0; i < std::size(kRecordFields); ++i) {
        if (i > 0) out += ',';
        AppendJsonText(out, kRecordFields[i]);
        out += ':';
        // Fields missing from a short record read as empty.
        const std::string_view value = i < fields.size() ? std::string_view(fields[i]) : std::string_view();
        // Number fields are copied without quotes, and an empty one becomes 0.
        if (kNumber[i]) out += value.empty() ? std::string_view("0") : value;
        else if (i + 1 == std::size(kRecordFields) && value.empty()) out += "null";  // no warning
        else AppendJsonText(out, value);
    }
    out += "}\n";
}

}  // namespace varn
