#include "app/ReferenceKeeper.h"

#include "common/UserError.h"
#include "measure/raster/ViewMapping.h"
#include "measure/session/MeasureSession.h"
#include "settings/IniReference.h"

namespace fm {

QString ReferenceKeeper::Load(const QString& iniPath)
{
    const IniFile ini(iniPath.toStdString());
    if (!ini.SectionExists(kReferenceSection))
        return QString();
    ReferenceSettings settings;
    try {
        settings = ReadReferenceSettings(ini);
    } catch (const UserError& e) {
        return QString::fromUtf8(e.what());
    }
    m_picture = QString::fromStdString(settings.picture);
    const bool any = settings.reference.Count() > 0;
    m_session.SetReference(std::move(settings.reference));
    if (!any)
        return QString();
    return QStringLiteral("Referenz wiederhergestellt: %1")
        .arg(QString::fromStdString(BareFileName(settings.picture)));
}

void ReferenceKeeper::Write(IniFile& ini) const
{
    WriteReferenceSettings(ini, {m_picture.toStdString(), m_session.Reference()});
}

} // namespace fm
