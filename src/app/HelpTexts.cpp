#include "app/HelpTexts.h"

#include "common/Version.h"

#include <qcustomplot.h>

#include <QtGlobal>

namespace fm {

QString OperatingHelpText()
{
    return QStringLiteral(
        "<h3>Bedienung</h3>"
        "<p><b>Datei laden</b> (auch Strg+O oder eine Datei auf das Fenster ziehen) öffnet ein Foto des "
        "Spektrums: BMP, GIF, JPEG, PNG, TIFF und weitere, außerdem Windows-Metadateien (WMF, EMF).</p>"
        "<p>Die <b>linke</b> Maustaste setzt auf dem Bild den Anfang der Messlinie, die <b>rechte</b> ihr "
        "Ende; beim Loslassen wird das Diagramm neu berechnet. Die Messlinie, der Streifen, über dessen "
        "Breite gemittelt wird, und Marken bei 405, 436, 546 und 692 nm werden ins Bild gezeichnet.</p>"
        "<p>In den Feldern stehen Anfang und Ende der Linie in Bildpunkten, die Wellenlänge an beiden Enden, "
        "die Breite des Streifens und die Faktoren, mit denen Rot, Grün und Blau in die gewichtete Summe "
        "eingehen. Die Linie im Bild folgt jedem Tastendruck, <b>Enter</b> in einem Feld berechnet das "
        "Diagramm neu; Komma und Punkt gelten beide als Dezimalzeichen.</p>"
        "<p><b>Referenz festlegen</b> übernimmt die gewichtete Kurve als Referenz, mindestens <i>Limit in "
        "%</i> ihres Höchstwerts; <b>relativ zur Referenz</b> zeigt die gewichtete Kurve dann in Prozent "
        "davon.</p>"
        "<p><b>Konfiguration speichern</b> und <b>Konfiguration laden</b> bewahren alle Feldwerte in einer "
        "INI-Datei auf. Die Werte beim Schließen merkt sich Farbmesser.ini neben dem Programm (oder in "
        "~/.config/Farbmesser/, wenn dort nicht geschrieben werden kann oder das Programm in einem "
        "Systemordner wie /usr/bin liegt); das letzte Bild öffnet sich beim "
        "nächsten Start wieder.</p>"
        "<p>Ein Rechtsklick auf das Diagramm (oder das Menü <b>Datei</b>) speichert die Kurven als CSV oder "
        "das Diagramm als PNG, SVG oder PDF; <b>Achse an alle Kurven anpassen</b> richtet die Werteachse "
        "nach allen Kurven statt nur nach der gewichteten aus.</p>"
        "<p>Das Menü <b>Messung</b> (auch im Rechtsklick auf das Diagramm) misst Licht statt Farbwerte: "
        "<b>Lineares Licht</b> rechnet jedes Pixel aus sRGB in Lichtstärke um, ein <b>Dunkelbild</b> (Licht "
        "aus, gleich groß) wird von Bild und Referenz abgezogen, <b>Absorbanz anzeigen</b> zeigt im "
        "Relativmodus -log10 der Transmission an einer eigenen Achse rechts, <b>Mehrere Bilder mitteln</b> "
        "mittelt weitere Fotos derselben Szene mit dem geladenen. Die aktiven Optionen stehen oben rechts "
        "im Diagramm.</p>"
        "<p>Mit linearem Licht misst das Programm auch die Farbe des Lichts selbst: unter <b>Messung → "
        "Lampe der Referenz</b> die Lampe wählen, in deren Licht die Referenz aufgenommen ist (etwa eine "
        "Halogenlampe, Normlicht A), die Referenz festlegen und relativ zu ihr messen. <b>Lichtfarbe…</b> "
        "zeigt dann Farbort, ähnlichste Farbtemperatur und Farbwiedergabe in einem eigenen Fenster.</p>"
        "<p>Das Menü <b>Kalibrierung</b> (Strg+K öffnet den Dialog) ersetzt die lineare Skala der beiden "
        "Endfelder durch eine an bekannte Linien angepasste: <b>Automatisch</b> erkennt die Linien einer "
        "Lampe (z. B. Leuchtstofflampe), oder Sie übernehmen Spitzen per Klick ins Diagramm mit der "
        "Wellenlänge ihrer Linie. <b>Modell</b> wählt die Skala durch die Punkte: physikalisch (Gitter "
        "und Objektiv; schon drei Linien genügen, und sie hält auch jenseits der Linien) oder ein Polynom. "
        "Solange eine Kalibrierung gilt, steht oben links im Diagramm "
        "„kalibriert“, die beiden Wellenlängenfelder sind gesperrt, und alle Wellenlängen (Achse, "
        "Markierungen im Bild, CSV) folgen ihr. <b>Spitzen beschriften</b> schreibt die Wellenlänge jeder "
        "Spitze ins Diagramm.</p>"
        "<p>Serien von Bildern misst das Programm <tt>farbmesser-cli</tt>; siehe <tt>man "
        "farbmesser-cli</tt>.</p>");
}

QString AboutText()
{
    return QStringLiteral("<h3>Farbmesser %1</h3>"
                          "<p>Liest ein Lichtspektrum aus einem Foto ab.</p>"
                          "<p>Lizenz: GNU General Public License, Version 2 oder (nach Ihrer Wahl) jede "
                          "spätere Version; das Fenster enthält QCustomPlot und steht als Ganzes unter "
                          "Version 3. Das Programm wird ohne jede Gewährleistung weitergegeben.</p>"
                          "<p>Verwendete Bibliotheken: Qt %2, QCustomPlot %3, libwmf und libemf2svg (für "
                          "Windows-Metadateien).</p>")
        .arg(QString::fromLatin1(kVersion), QString::fromLatin1(qVersion()),
             QStringLiteral(QCUSTOMPLOT_VERSION_STR));
}

} // namespace fm
