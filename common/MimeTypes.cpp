/*
 * Translates between file extensions and MIME type names in both directions by scanning one
 * constant table from the top. Going from extension to type compares for equality and makes up a
 * type when no row fits, so it always has an answer; going from type to extension accepts a row's
 * type anywhere in the given text and may come back empty. In both directions the first fitting
 * row wins, which makes row order part of the behaviour. The same rows can also be read directly
 * as a span. Nothing here changes at run time, so the calls need no set-up or order.
 */
#include "common/MimeTypes.h"

namespace tandor::mime {
namespace {
// Several extensions may share a type by repeating it on separate rows, and the first of them is
// the one the reverse lookup gives. With "doc" above "docx", both map to "application/msword", but
// that type maps back to "doc". Swapping such rows leaves the forward lookup alone and changes the
// reverse one.
constexpr MimeTypeEntry kTable[] = {
    {"application/octet-stream", "bin"}, {"application/astound", "asd"}, {"application/fastman", "lcc"},
    {"application/java-archive", "jar"}, {"application/java-serialized-object", "ser"}, {"application/java-vm", "class"},
    {"application/mac-binhex40", "hqx"}, {"application/x-stuffit", "sit"}, {"application/mbedlet", "mbd"},
    {"application/msword", "doc"}, {"application/msword", "docx"}, {"application/oda", "oda"},
    {"application/pdf", "pdf"}, {"application/postscript", "ai"}, {"application/studiom", "smp"},
    {"application/timbuktu", "tbt"}, {"application/vnd.ms-excel", "xls"}, {"application/vnd.ms-excel", "xlsx"},
    {"application/vnd.ms-powerpoint", "ppt"}, {"application/vnd.ms-powerpoint", "pptx"}, {"application/vnd.ms-project", "mpp"},
    {"application/winhlp", "hlp"}, {"application/x-javascript", "js"}, {"application/x-javascript;charset", "jsu"},
    {"application/x-aim", "aim"}, {"application/x-asap", "asp"}, {"application/x-csh", "csh"},
    {"application/x-dot", "dot"}, {"application/x-dvi", "dvi"}, {"application/x-earthtime", "etc"},
    {"application/x-envoy", "evy"}, {"application/x-gtar", "gtar"}, {"application/x-cpio", "cpio"},
    {"application/x-hdf", "hdf"}, {"application/x-latex", "latex"}, {"application/x-javascript-config", "jsc"},
    {"application/x-maker", "fm"}, {"application/x-mif", "mif"}, {"application/x-mocha", "mocha"},
    {"application/x-msaccess", "mdb"}, {"application/x-mscardfile", "crd"}, {"application/x-msclip", "clp"},
    {"application/x-msmediaview", "m13"}, {"application/x-msmetafile", "wmf"}, {"application/x-msmoney", "mny"},
    {"application/x-mspublisher", "pub"}, {"application/x-msschedule", "scd"}, {"application/x-msterminal", "trm"},
    {"application/x-mswrite", "wri"}, {"application/x-NET-Install", "ins"}, {"application/x-netcdf", "nc"},
    {"application/x-ns-proxy-autoconfig", "proxy"}, {"application/x-pointplus", "css"}, {"application/x-salsa", "slc"},
    {"application/x-sh", "sh"}, {"application/x-shar", "shar"}, {"application/x-shockwave-flash", "swf"},
    {"application/x-sprite", "spr"}, {"application/x-tar", "tar"}, {"application/x-tcl", "tcl"},
    {"application/x-perl", "pl"}, {"application/x-tex", "tex"}, {"application/x-texinfo", "texinfo"},
    {"application/x-timbuktu", "tbp"}, {"application/x-tkined", "tki"}, {"application/x-troff-man", "man"},
    {"application/x-troff-me", "me"}, {"application/x-troff-ms", "ms"}, {"application/x-troff", "t,tr,roff"},
    {"application/x-wais-source", "src"}, {"application/zip", "zip"}, {"application/pre-encrypted", "enc"},
    {"application/x-pkcs7-crl", "crl"}, {"application/x-fortezza-ckl", "ckl"}, {"audio/basic", "au"},
    {"audio/echospeech", "es"}, {"audio/midi", "midi"}, {"audio/x-aiff", "aif"},
    {"audio/x-wav", "wav"}, {"audio/x-pn-realaudio", "ra"}, {"audio/x-pac", "pac"},
    {"audio/x-epac", "pae"}, {"audio/x-liveaudio", "lam"}, {"drawing/x-dwf", "dwf"},
    {"image/fif", "fif"}, {"image/gif", "gif"}, {"image/ief", "ief"},
    {"image/ifs", "ifs"}, {"image/jpeg", "jpeg"}, {"image/png", "png"},
    {"image/tiff", "tiff"}, {"image/vnd", "dwg"}, {"image/wavelet", "wi"},
    {"image/bmp", "bmp"}, {"image/x-photo-cd", "pcd"}, {"image/x-cmu-raster", "ras"},
    {"image/x-portable-anymap", "pnm"}, {"image/x-portable-bitmap", "pbm"}, {"image/x-portable-graymap", "pgm"},
    {"image/x-portable-pixmap", "ppm"}, {"image/x-rgb", "rgb"}, {"image/x-xbitmap", "xbm"},
    {"image/x-xpixmap", "xpm"}, {"image/x-xwindowdump", "xwd"}, {"text/html", "html"},
    {"text/plain", "txt"}, {"text/richtext", "rtx"}, {"text/tab-separated-values", "tsv"},
    {"text/x-setext", "etx"}, {"text/x-speech", "talk"}, {"video/isivideo", "fvi"},
    {"video/mp4", "mp4"}, {"video/mpeg", "mpeg"}, {"video/x-mpeg2", "mpv2"},
    {"video/msvideo", "avi"}, {"video/quicktime", "mov"}, {"video/vivo", "viv"},
    {"video/wavelet", "wv"}, {"video/x-sgi-movie", "movie"}, {"video/x-ms-wmv", "wmv"},
    {"x-world/x-svr", "svr"}, {"x-world/x-vrml", "wrl"}, {"x-world/x-vrt", "vrt"},
    {"x-conference/x-cooltalk", "ice"}, {"x-gzip", "gz"}, {"x-compress", "z"},
    {"x-uuencode", "uu"}, {"magnus-internal/imagemap", "map"}, {"magnus-internal/parsed-html", "shtml"},
    {"magnus-internal/cgi", "cgi"}, {"application/x-x509-ca-cert", "cacert"}, {"application/x-x509-server-cert", "scert"},
    {"application/x-x509-user-cert", "ucert"}, {"application/x-x509-email-cert", "ecert"}, {"application/vnd.oasis.opendocument.text", "odt"},
    {"application/vnd.oasis.opendocument.text-template", "ott"}, {"application/vnd.oasis.opendocument.graphics", "odg"}, {"application/vnd.oasis.opendocument.graphics-template", "otg"},
    {"application/vnd.oasis.opendocument.presentation", "odp"}, {"application/vnd.oasis.opendocument.presentation-template", "otp"}, {"application/vnd.oasis.opendocument.spreadsheet", "ods"},
    {"application/vnd.oasis.opendocument.spreadsheet-template", "ots"}, {"application/vnd.oasis.opendocument.chart", "odc"}, {"application/vnd.oasis.opendocument.chart-template", "otc"},
    {"application/vnd.oasis.opendocument.image", "odi"}, {"application/vnd.oasis.opendocument.image-template", "oti"}, {"application/vnd.oasis.opendocument.formula", "odf"},
    {"application/vnd.oasis.opendocument.formula-template", "otf"}, {"application/vnd.oasis.opendocument.text-master", "odm"}, {"application/vnd.oasis.opendocument.text-web", "oth"},
};
// Ties the table to its row count, so a row lost or added by accident stops the build. A
// deliberate change to the table must change this number too.
static_assert(std::size(kTable) == 150);
}  // namespace

// The span points straight at the constant array, so it copies nothing and stays valid for the
// whole run of the program.
std::span<const MimeTypeEntry> table() { return kTable; }

// Expects the extension without its dot and in the table's lower case, since the text is compared
// exactly as given: "pdf" gives "application/pdf", while "PDF" matches no row and falls through to
// the made-up type.
std::string typeForExtension(std::string_view extension) {
  for (const auto& entry : kTable) {
    if (entry.extension == extension) return std::string(entry.type);
  }
  // An unlisted extension becomes its own subtype, for example "xyz" gives "application/xyz", and
  // an empty one leaves just "application/". A caller therefore can't tell from the result alone
  // that the table had no row.
  return "application/" + std::string(extension);
}

// Returns the extension without a dot, or nullopt when no row's type occurs in the text, as with
// an empty string. Letter case counts here as well.
std::optional<std::string> extensionForContentType(std::string_view contentType) {
  for (const auto& entry : kTable) {
    // Searching inside the text, not testing for equality, lets a full header value with
    // parameters match: "text/html; charset=utf-8" contains "text/html" and gives "html". It also
    // lets rows without an "application/" prefix work, so "application/x-gzip" finds "x-gzip" and
    // gives "gz". When a new type contains, or is contained in, an existing one, the position of
    // its row decides which of them answers.
    if (contentType.find(entry.type) != std::string_view::npos) return std::string(entry.extension);
  }
  return std::nullopt;
}

}  // namespace tandor::mime
