// The converters through which the window converts one file into a TXD file
// in an output directory. A converter only orchestrates: it normalises the
// path and has the conversion of formats/Formats read the file and write its
// TXD.
#pragma once

#include <memory>
#include <wx/string.h>

#include "formats/Formats.h"

class Converter {
public:
    explicit Converter(const wxString& outputDirectory) : outputDirectory(outputDirectory) {}
    // Destroyed through a Converter pointer by the window.
    virtual ~Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the file at `path` (narrow, NUL-terminated, possibly with '\\'
    // separators) into "<outputDirectory>/<base name>.txd"; throws RsString.
    virtual void convert(const char* path) = 0;

protected:
    wxString outputDirectory;
};

// Converts every file as one input format.
class FormatConverter : public Converter {
public:
    FormatConverter(const wxString& outputDirectory, InputFormat format, const ReadOptions& options)
        : Converter(outputDirectory), format(format), options(options)
    {
    }
    void convert(const char* path) override;

private:
    InputFormat format;
    ReadOptions options;
};

class NftConverter : public FormatConverter {
public:
    NftConverter(const wxString& outputDirectory, bool diffuseOnly)
        : FormatConverter(outputDirectory, InputFormat::bully, ReadOptions{diffuseOnly})
    {
    }
};

class TcdtConverter : public FormatConverter {
public:
    explicit TcdtConverter(const wxString& outputDirectory)
        : FormatConverter(outputDirectory, InputFormat::manhunt2, ReadOptions())
    {
    }
};

class TexConverter : public FormatConverter {
public:
    explicit TexConverter(const wxString& outputDirectory)
        : FormatConverter(outputDirectory, InputFormat::stories, ReadOptions())
    {
    }
};

// The encoding in which the window's wide file names reach the converters,
// the readers and the file system, and in which their messages come back:
// UTF-8 on Windows (every name can be spelled), elsewhere the locale's.
const wxMBConv& narrowNameConversion();

// The converter of the window's format choice; `diffuseOnly` is the "difuse
// only" check box, which only Bully files heed.
std::unique_ptr<Converter> makeConverter(InputFormat format, const wxString& outputDirectory, bool diffuseOnly);
