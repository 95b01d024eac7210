/*
 * Turns report records into UTF-8 output, either as text report lines or as one field record per
 * report line in TSV or JSON Lines. The factories hand out an IRecordPrinter. The field printer
 * writes RecordHeader in Begin, then for each record AppendRecordOfFile drives a TRecordWriter
 * through the fourteen fields in kRecordFields order. The writer converts log text from the code
 * page to UTF-8 and escapes it for the format, and Name puts the separator and, in JSON, the key
 * before each field. SplitTsvRecord undoes the TSV escaping so that a record written here can be
 * read back field by field.
 */
#include "RecordPrinters.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <utility>

#include "Platform.h"
#include "TextPrimitives.h"
#include "Utf8.h"

namespace varn {

namespace {

// A file's name as a record shows it: its display form, made valid UTF-8.
std::string FileFieldText(std::string_view fileSystemText) {
    // The display form goes through AppendValidUtf8, so the field holds valid UTF-8 whatever bytes
    // the file system name has.
    std::string utf8;
    AppendValidUtf8(utf8, platform::ForDisplay(fileSystemText));
    return utf8;
}

// AppendRecord's, with the file's name already as a record shows it.
void AppendRecordOfFile(std::string& out, TRecordFormat format, const TReportRecord& record,
                        std::string_view fileUtf8, const TCodePage& codePage) {
    const TReportFields& f = record.Fields;
    // The writer appends straight into out, and its field order must follow kRecordFields: Name
    // takes each JSON key by position, and End asserts that every name has had its field.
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
    w.Text(fileUtf8);
    // Number takes only std::int64_t, so the line number is cast to it.
    w.Number(static_cast<std::int64_t>(record.Origin.LineNumber));
    // A record without a warning gets JSON null or an empty TSV field, so every record has the
    // same number of fields.
    if (record.Warning == TWarning::None) w.Null();
    else w.Text(TTextPrinter::WarningText(record.Warning));  // ASCII in every code page
    w.End();
    // This ties the count of names to the fourteen writes above, so adding a field needs both a
    // name and a write.
    static_assert(std::size(kRecordFields) == 14, "a field written for every name");
}

// Tabs and line breaks would end a value or a record: written as \t, \n, \r, and the
// backslash that begins them as \\. What needs none is appended a run at a time.
void AppendTsvText(std::string& out, std::string_view utf8) {
    // plain marks the bytes that are copied as they are, and find_if_not finds the next byte that
    // needs an escape.
    const auto plain = [](char c) { return c != '\t' && c != '\n' && c != '\r' && c != '\\'; };
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t special = static_cast<std::size_t>(
            std::find_if_not(utf8.begin() + static_cast<std::ptrdiff_t>(at), utf8.end(), plain) - utf8.begin());
        out.append(utf8, at, special - at);
        if (special == utf8.size()) break;
        switch (utf8[special]) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            // Only the backslash reaches here, because plain lets every other byte through.
            default: out += "\\\\";
        }
        at = special + 1;
    }
}

// A JSON string, quotes included; control characters escaped, the rest UTF-8 as it stands,
// appended a run at a time.
void AppendJsonText(std::string& out, std::string_view utf8) {
    out += '"';
    // Bytes 0x80 and above count as plain, so multibyte UTF-8 sequences are copied unchanged; only
    // a quote, a backslash or a byte below 0x20 ends a run.
    const auto plain = [](char c) { return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20; };
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t special = static_cast<std::size_t>(
            std::find_if_not(utf8.begin() + static_cast<std::ptrdiff_t>(at), utf8.end(), plain) - utf8.begin());
        out.append(utf8, at, special - at);
        if (special == utf8.size()) break;
        switch (const char c = utf8[special]) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            }
        }
        at = special + 1;
    }
    out += '"';
}

// Writes the plain text report. Each file listing entry goes on its own line, and each record
// becomes the lines TTextPrinter makes of it, converted from the code page to UTF-8. Its Begin and
// End add nothing.
class TTextRecordPrinter : public IRecordPrinter {
public:
    TTextRecordPrinter(TCodePage codePage, TTextOptions options)
        : FCodePage(std::move(codePage)), FText(options) {}
    void FileName(std::string& out, std::string_view name) override {
        out.append(platform::ForDisplay(name)).push_back('\n');
    }
    // The file name is not used, because the text report shows files only in its listing.
    void Record(std::string& out, const TReportRecord& record, std::string_view /*file*/) override {
        FText.Lines(record, [&](std::string_view line) {
            FCodePage.AppendUtf8(out, line);
            out.push_back('\n');
        });
    }

private:
    TCodePage FCodePage;
    TTextPrinter FText;
};

// Writes TSV or JSON Lines records, with RecordHeader written first through Begin.
class TFieldRecordPrinter : public IRecordPrinter {
public:
    TFieldRecordPrinter(TRecordFormat format, TCodePage codePage)
        : FFormat(format), FCodePage(std::move(codePage)) {}
    void Begin(std::string& out) override { out += RecordHeader(FFormat); }
    void Record(std::string& out, const TReportRecord& record, std::string_view file) override {
        if (file != FFile) {  // records mostly come file by file: the name is made UTF-8 when it changes
            FFile = file;
            // FFile keeps its own copy, so the comparison still works after the caller's view is
            // gone; the converted name is reused for every following record of the same file.
            FFileUtf8 = FileFieldText(file);
        }
        AppendRecordOfFile(out, FFormat, record, FFileUtf8, FCodePage);
    }

private:
    TRecordFormat FFormat;
    TCodePage FCodePage;
    std::string FFile, FFileUtf8;
};

}  // namespace

std::unique_ptr<IRecordPrinter> MakeTextPrinter(TCodePage codePage, TTextOptions options) {
    return std::make_unique<TTextRecordPrinter>(std::move(codePage), options);
}

std::unique_ptr<IRecordPrinter> MakeRecordPrinter(TRecordFormat format, TCodePage codePage) {
    return std::make_unique<TFieldRecordPrinter>(format, std::move(codePage));
}

// For example, TSV with the names date and time gives "date", a tab, "time" and a line end; JSON
// Lines has no header and gets an empty string.
std::string RecordHeader(TRecordFormat format, std::span<const std::string_view> names) {
    std::string header;
    if (format != TRecordFormat::Tsv) return header;
    for (const std::string_view name : names) {
        if (!header.empty()) header += '\t';
        header += name;
    }
    header += '\n';
    return header;
}

// The writer keeps references to out and codePage, so both must outlive it; the JSON record's
// opening brace is written straight away.
TRecordWriter::TRecordWriter(std::string& out, TRecordFormat format, const TCodePage& codePage,
                             std::span<const std::string_view> names)
    : FOut(out), FFormat(format), FCodePage(codePage), FNames(names) {
    if (FFormat == TRecordFormat::JsonLines) FOut += '{';
}

// FUtf8 is a scratch buffer reused across fields, so repeated conversions do not need a fresh
// allocation.
void TRecordWriter::LogText(std::string_view codePageText) {
    FUtf8.clear();
    FCodePage.AppendUtf8(FUtf8, codePageText);
    Text(FUtf8);
}

void TRecordWriter::FileText(std::string_view fileSystemText) { Text(FileFieldText(fileSystemText)); }

void TRecordWriter::Text(std::string_view utf8) {
    Name();
    if (FFormat == TRecordFormat::JsonLines) AppendJsonText(FOut, utf8);
    else AppendTsvText(FOut, utf8);
}

void TRecordWriter::Number(std::int64_t value) {
    Name();
    // 24 bytes is enough for any int64: its longest form, with a minus sign, is 20 characters.
    char digits[24];
    FOut.append(digits, std::to_chars(digits, std::end(digits), value).ptr);
}

void TRecordWriter::Null() {
    Name();
    // In TSV only the separator from Name is written, which leaves the field empty.
    if (FFormat == TRecordFormat::JsonLines) FOut += "null";
}

void TRecordWriter::End() {
    assert(FField == FNames.size());
    // In JSON Lines this also closes the brace opened by the constructor.
    FOut += FFormat == TRecordFormat::JsonLines ? "}\n" : "\n";
}

// FField counts the fields written so far. The first field gets no separator, and in JSON
// FNames[FField] is its key, so a record must not have more fields than names.
void TRecordWriter::Name() {
    if (FField > 0) FOut += FFormat == TRecordFormat::JsonLines ? ',' : '\t';
    if (FFormat == TRecordFormat::JsonLines) {
        AppendJsonText(FOut, FNames[FField]);
        FOut += ':';
    }
    ++FField;
}

void AppendRecord(std::string& out, TRecordFormat format, const TReportRecord& record,
                  std::string_view file, const TCodePage& codePage) {
    // The file name is converted here on every call, whereas TFieldRecordPrinter keeps its
    // converted name across the records of one file.
    AppendRecordOfFile(out, format, record, FileFieldText(file), codePage);
}

std::vector<std::string> SplitTsvRecord(std::string_view record) {
    // The list starts with one empty field, so an empty record gives one empty field and n tabs
    // give n+1 fields.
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

}  // namespace varn
