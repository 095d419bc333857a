#pragma once

// Needs no GUI: the import logic names its categories' pictures by these.

namespace vindera {

// Fixed indices of the shared image list; every other index is a free category picture.
// resources/imagelist/SOURCES names the Tango file behind each index.
namespace ImageIndex {
constexpr int Close = 3;       // the address information window's "Schließen"
constexpr int NewCategory = 4; // a category made by "Neue Kategorie..."
constexpr int Book = 12;       // the address book, root of the category tree
constexpr int Private = 29;    // default category "Privat"
constexpr int Business = 58;   // default category "Geschäftlich"
constexpr int PhoneBook = 61;  // category "Import aus Tarvik 2.x"
constexpr int Import = 89;     // category "Importierte Daten" of the CSV import
constexpr int Mail = 93;       // write an e-mail
constexpr int Web = 136;       // open the web page
constexpr int Sms = 221;       // send an SMS
constexpr int Copy = 226;      // copy all data
constexpr int Label = 227;     // copy name and address for a label
} // namespace ImageIndex

} // namespace vindera
