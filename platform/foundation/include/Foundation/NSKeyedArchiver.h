// Keyed archives of values: an archiver collects entries by key in the order they are written,
// an unarchiver answers them by key. Only doubles are needed by our classes.
//
//   NSKeyedArchiver archiver;
//   value.encodeWithCoder(archiver);                    // "Hue", then "Saturation"
//   NSKeyedUnarchiver unarchiver(archiver.entries());
//   auto copy = HueSaturation::initWithCoder(unarchiver);
#pragma once

#include <string>
#include <utility>
#include <vector>

class NSCoder {
public:
    virtual ~NSCoder() = default;
    virtual void encodeDouble(double value, const std::string& key) = 0;
    // The double stored under `key`; 0.0 when there is none.
    virtual double decodeDoubleForKey(const std::string& key) const = 0;
    virtual bool containsValueForKey(const std::string& key) const = 0;
};

// Entries in the order written; writing a key again replaces its value in place.
using NSKeyedArchiveEntries = std::vector<std::pair<std::string, double>>;

// What archivers and unarchivers share: the entries and their reading by key.
class NSKeyedArchiveCoder : public NSCoder {
public:
    void encodeDouble(double value, const std::string& key) override;
    double decodeDoubleForKey(const std::string& key) const override;
    bool containsValueForKey(const std::string& key) const override;
    const NSKeyedArchiveEntries& entries() const { return entries_; }

protected:
    NSKeyedArchiveCoder() = default;
    explicit NSKeyedArchiveCoder(NSKeyedArchiveEntries entries) : entries_(std::move(entries)) {}

private:
    NSKeyedArchiveEntries entries_;
};

class NSKeyedArchiver : public NSKeyedArchiveCoder {
public:
    NSKeyedArchiver() = default;
};

class NSKeyedUnarchiver : public NSKeyedArchiveCoder {
public:
    explicit NSKeyedUnarchiver(NSKeyedArchiveEntries entries) : NSKeyedArchiveCoder(std::move(entries)) {}
};
