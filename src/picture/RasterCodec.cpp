/*
 * Provides the Qt Gui codec. It uses the one linked into the program when the weak entry symbol
 * resolves. Otherwise it loads the codec once from a shared module found among the helper files,
 * and a failed load is reported on every later call.
 */
#include "picture/RasterCodec.h"

#include "common/UserError.h"
#include "picture/HelperFiles.h"

#include <dlfcn.h>
#include <mutex>

// Defined where the Qt Gui part is linked in: in the window, the tests and the module itself.
extern "C" const fm::RasterCodec* farbmesser_raster_codec() __attribute__((weak));

namespace fm {

namespace {

constexpr const char* kModuleName = "farbmesser-qtimage.so";

const RasterCodec* LoadModule(QString& tried)
{
    const QString name = QString::fromLatin1(kModuleName);
    tried = HelperFile(name, QStringLiteral(FARBMESSER_QTIMAGE_MODULE), false);
    // When no module is found, tried holds the path where one was expected, for the error message.
    if (tried.isEmpty()) {
        tried = ExpectedHelperFile(name);
        return nullptr;
    }
    // RTLD_NOW resolves every symbol here, not at first use. The handle is never closed, so the
    // codec's function pointers stay valid.
    void* module = ::dlopen(QFile::encodeName(tried).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    using Entry = const RasterCodec* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "farbmesser_raster_codec"));
    return entry ? entry() : nullptr;
}

} // namespace

const RasterCodec& TheRasterCodec()
{
    // The weak symbol is null unless the Qt Gui part is linked in.
    if (farbmesser_raster_codec)
        return *farbmesser_raster_codec();
    static std::once_flag once;
    static const RasterCodec* loaded = nullptr;
    static QString tried;
    // Loads at most once across threads, and a failure is not retried.
    std::call_once(once, [] { loaded = LoadModule(tried); });
    if (!loaded)
        throw UserError(QStringLiteral("Das Modul farbmesser-qtimage fehlt: %1 kann nicht geladen werden.")
                            .arg(tried)
                            .toStdString());
    return *loaded;
}

} // namespace fm
