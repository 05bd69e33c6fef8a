// The converters through which the window converts one file into a TXD file
// in an output directory. A converter only orchestrates: it normalises the
// path, has the format's reader fill a dictionary and has the dictionary
// write itself.
#pragma once

#include <memory>
#include <wx/string.h>

#include "app/converters/Conversion.h"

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

class NftConverter : public Converter {
public:
    NftConverter(const wxString& outputDirectory, bool diffuseOnly) : Converter(outputDirectory), diffuseOnly(diffuseOnly) {}
    void convert(const char* path) override;

private:
    bool diffuseOnly;
};

class TcdtConverter : public Converter {
public:
    using Converter::Converter;
    void convert(const char* path) override;
};

class TexConverter : public Converter {
public:
    using Converter::Converter;
    void convert(const char* path) override;
};

std::unique_ptr<Converter> makeConverter(InputFormat format, const wxString& outputDirectory, bool diffuseOnly);
