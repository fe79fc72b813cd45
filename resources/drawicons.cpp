// Draws the six icons of Pluvo with QPainter and writes them as PNG files.
//
// Usage: QT_QPA_PLATFORM=offscreen pluvo_drawicons <output folder>
//
// Besides the six icons, writes the application's icon (the picture of journal.png) for the
// desktop in <output folder>/hicolor/<size>x<size>/apps/org.halvek.Pluvo.png at the usual sizes,
// and as <output folder>/hicolor/scalable/apps/org.halvek.Pluvo.svg when built with Qt SVG.
//
// Every picture is drawn in a 48 x 48 (or 96 x 84) design grid scaled to the size of the
// image, so the shapes below read in the same units whatever the output size.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QStringList>
#include <QTextStream>
#ifdef PLUVO_DRAW_SVG
#include <QSvgGenerator>
#endif
#include <QtMath>

namespace {

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void beginPainter(QPainter &p, QImage &image, qreal designWidth, qreal designHeight)
{
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.scale(image.width() / designWidth, image.height() / designHeight);
}

QPen outline(const QColor &color, qreal width)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A pencil or a pen lying along the x axis, its point at the origin, pointing towards -x.
// The caller places it with translate() and rotate().
void drawPencil(QPainter &p, qreal length, qreal width, const QColor &body, const QColor &bodyDark,
                bool isPen)
{
    const qreal h = width / 2;
    const qreal tip = width * 1.5;
    const QColor line = bodyDark.darker(160);

    // Shadow under the whole pencil.
    p.save();
    p.translate(0.9, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    QPainterPath shadow;
    shadow.moveTo(0, 0);
    shadow.lineTo(tip, -h);
    shadow.lineTo(length, -h);
    shadow.lineTo(length, h);
    shadow.lineTo(tip, h);
    shadow.closeSubpath();
    p.drawPath(shadow);
    p.restore();

    // Body, shaded across its width.
    QLinearGradient g(0, -h, 0, h);
    g.setColorAt(0.0, body.lighter(135));
    g.setColorAt(0.45, body);
    g.setColorAt(1.0, bodyDark);
    p.setPen(outline(line, 0.7));
    p.setBrush(g);
    const qreal endCap = isPen ? width * 1.1 : width * 1.4;
    p.drawRect(QRectF(tip, -h, length - tip - endCap, width));

    if (isPen) {
        // Cap end with a rounded top and a silver clip along the body.
        QLinearGradient capGrad(0, -h, 0, h);
        capGrad.setColorAt(0.0, bodyDark.lighter(150));
        capGrad.setColorAt(1.0, bodyDark.darker(120));
        p.setBrush(capGrad);
        QPainterPath cap;
        cap.moveTo(length - endCap, -h);
        cap.lineTo(length - h, -h);
        cap.arcTo(QRectF(length - width, -h, width, width), 90, -180);
        cap.lineTo(length - endCap, h);
        cap.closeSubpath();
        p.drawPath(cap);
        p.setPen(outline(QColor(90, 90, 100), 0.6));
        QLinearGradient clip(0, -h - 1.2, 0, -h + 1.0);
        clip.setColorAt(0.0, QColor(245, 245, 250));
        clip.setColorAt(1.0, QColor(160, 165, 175));
        p.setBrush(clip);
        p.drawRoundedRect(QRectF(length - length * 0.42, -h - 1.0, length * 0.38, 1.8), 0.8, 0.8);
        // Metal point.
        p.setPen(outline(QColor(70, 70, 80), 0.6));
        QLinearGradient metal(0, -h, 0, h);
        metal.setColorAt(0.0, QColor(240, 240, 245));
        metal.setColorAt(1.0, QColor(140, 145, 155));
        p.setBrush(metal);
        QPolygonF cone;
        cone << QPointF(0, 0) << QPointF(tip, -h) << QPointF(tip, h);
        p.drawPolygon(cone);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 40, 140));
        QPolygonF ink;
        ink << QPointF(-0.2, 0) << QPointF(tip * 0.3, -h * 0.3) << QPointF(tip * 0.3, h * 0.3);
        p.drawPolygon(ink);
    } else {
        // Facet line along the body.
        p.setPen(outline(bodyDark, 0.5));
        p.drawLine(QPointF(tip + 0.3, h * 0.25), QPointF(length - endCap - 0.3, h * 0.25));
        // Metal ferrule and pink eraser.
        p.setPen(outline(QColor(90, 90, 90), 0.6));
        QLinearGradient metal(0, -h, 0, h);
        metal.setColorAt(0.0, QColor(235, 235, 235));
        metal.setColorAt(1.0, QColor(140, 140, 140));
        p.setBrush(metal);
        p.drawRect(QRectF(length - endCap, -h, endCap * 0.5, width));
        QLinearGradient rubber(0, -h, 0, h);
        rubber.setColorAt(0.0, QColor(255, 190, 200));
        rubber.setColorAt(1.0, QColor(215, 120, 140));
        p.setBrush(rubber);
        p.setPen(outline(QColor(150, 70, 90), 0.6));
        QPainterPath eraser;
        eraser.moveTo(length - endCap * 0.5, -h);
        eraser.lineTo(length - 0.8, -h);
        eraser.quadTo(length, -h, length, -h + 0.8);
        eraser.lineTo(length, h - 0.8);
        eraser.quadTo(length, h, length - 0.8, h);
        eraser.lineTo(length - endCap * 0.5, h);
        eraser.closeSubpath();
        p.drawPath(eraser);
        // Sharpened wood and graphite point.
        p.setPen(outline(QColor(150, 110, 60), 0.6));
        p.setBrush(QColor(240, 205, 150));
        QPolygonF wood;
        wood << QPointF(0, 0) << QPointF(tip, -h) << QPointF(tip, h);
        p.drawPolygon(wood);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(55, 55, 60));
        QPolygonF lead;
        lead << QPointF(-0.2, 0) << QPointF(tip * 0.38, -h * 0.38) << QPointF(tip * 0.38, h * 0.38);
        p.drawPolygon(lead);
    }
}

// journal.png, also the application's icon: an open book with a red pencil lying across it,
// painted in the 48 x 48 design grid.
void paintJournal(QPainter &p)
{
    // Soft shadow under the book.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawEllipse(QRectF(4, 38, 40, 6));

    // Cover, seen below and around the pages.
    QPainterPath cover;
    cover.moveTo(24, 16);
    cover.cubicTo(17, 12.5, 9, 12.5, 2.5, 14);
    cover.lineTo(2.5, 39);
    cover.cubicTo(9, 37.5, 17, 38, 24, 42.5);
    cover.cubicTo(31, 38, 39, 37.5, 45.5, 39);
    cover.lineTo(45.5, 14);
    cover.cubicTo(39, 12.5, 31, 12.5, 24, 16);
    cover.closeSubpath();
    QLinearGradient coverGrad(0, 12, 0, 43);
    coverGrad.setColorAt(0.0, QColor(60, 95, 160));
    coverGrad.setColorAt(1.0, QColor(30, 55, 110));
    p.setPen(outline(QColor(20, 35, 75), 0.9));
    p.setBrush(coverGrad);
    p.drawPath(cover);

    // The two pages, curving down into the spine.
    auto page = [&](bool left) {
        const qreal s = left ? -1 : 1;
        QPainterPath path;
        path.moveTo(24, 14);
        path.cubicTo(24 + s * 6, 9.5, 24 + s * 14, 9, 24 + s * 20, 10.5);
        path.lineTo(24 + s * 20, 36.5);
        path.cubicTo(24 + s * 14, 35, 24 + s * 6, 35.5, 24, 40);
        path.closeSubpath();
        QLinearGradient pg(24, 0, 24 + s * 20, 0);
        pg.setColorAt(0.0, QColor(205, 200, 185));
        pg.setColorAt(0.18, QColor(250, 248, 240));
        pg.setColorAt(1.0, QColor(255, 254, 250));
        p.setPen(outline(QColor(120, 115, 100), 0.8));
        p.setBrush(pg);
        p.drawPath(path);
        // Lines of writing.
        p.setPen(outline(QColor(150, 160, 185), 0.8));
        for (int i = 0; i < 6; ++i) {
            const qreal y = 16 + i * 3.6;
            const qreal endX = (i == 5) ? 24 + s * 12 : 24 + s * 17.5;
            QPainterPath writing;
            writing.moveTo(24 + s * 3.5, y + 0.2 - 1.6 + (i == 0 ? 0.2 : 0));
            writing.cubicTo(24 + s * 8, y - 2.3, 24 + s * 13, y - 2.4, endX, y - 1.7);
            p.setBrush(Qt::NoBrush);
            p.drawPath(writing);
        }
    };
    page(true);
    page(false);

    // Spine shadow.
    p.setPen(outline(QColor(110, 100, 85), 0.9));
    p.drawLine(QPointF(24, 14.2), QPointF(24, 39.8));

    // Red pencil across the right-hand page, point down to the left.
    p.save();
    p.translate(19.5, 33.5);
    p.rotate(-48);
    drawPencil(p, 29, 4.6, QColor(220, 40, 35), QColor(150, 15, 15), false);
    p.restore();
}

QImage drawJournal(int size = 48)
{
    QImage image = transparentImage(size, size);
    QPainter p;
    beginPainter(p, image, 48, 48);
    paintJournal(p);
    p.end();
    return image;
}

#ifdef PLUVO_DRAW_SVG
bool writeJournalSvg(const QString &path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(48, 48));
    svg.setViewBox(QRectF(0, 0, 48, 48));
    svg.setTitle(QStringLiteral("Pluvo"));
    svg.setDescription(QStringLiteral("An open book with a red pencil"));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.setRenderHint(QPainter::Antialiasing, true);
    paintJournal(p);
    return p.end();
}
#endif

// new.png: a blank sheet of paper with a folded corner.
QImage drawNew()
{
    QImage image = transparentImage(32, 32);
    QPainter p;
    beginPainter(p, image, 32, 32);

    const qreal left = 6.5, right = 25.5, top = 2.5, bottom = 29.5, fold = 7;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPath(sheet.translated(1, 1));

    QLinearGradient g(left, top, right, bottom);
    g.setColorAt(0.0, QColor(255, 255, 255));
    g.setColorAt(1.0, QColor(222, 228, 236));
    p.setPen(outline(QColor(110, 118, 130), 1.0));
    p.setBrush(g);
    p.drawPath(sheet);

    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    corner.closeSubpath();
    QLinearGradient cg(right - fold, top + fold, right - fold / 2, top + fold / 2);
    cg.setColorAt(0.0, QColor(250, 250, 252));
    cg.setColorAt(1.0, QColor(195, 202, 212));
    p.setBrush(cg);
    p.drawPath(corner);

    p.end();
    return image;
}

// Back part of a folder with its tab, shared by open.png and notes.png.
QPainterPath folderBack(qreal left, qreal top, qreal right, qreal bottom, qreal tabWidth,
                        qreal tabHeight)
{
    QPainterPath path;
    const qreal r = 1.2;
    path.moveTo(left, bottom - r);
    path.lineTo(left, top + r);
    path.quadTo(left, top, left + r, top);
    path.lineTo(left + tabWidth, top);
    path.lineTo(left + tabWidth + tabHeight, top + tabHeight);
    path.lineTo(right - r, top + tabHeight);
    path.quadTo(right, top + tabHeight, right, top + tabHeight + r);
    path.lineTo(right, bottom - r);
    path.quadTo(right, bottom, right - r, bottom);
    path.lineTo(left + r, bottom);
    path.quadTo(left, bottom, left, bottom - r);
    path.closeSubpath();
    return path;
}

// open.png: an open folder, a sheet showing inside.
QImage drawOpen()
{
    QImage image = transparentImage(32, 32);
    QPainter p;
    beginPainter(p, image, 32, 32);

    const QColor line(150, 100, 20);
    QPainterPath back = folderBack(2.5, 5.5, 27.5, 27.5, 9, 3);
    QLinearGradient bg(0, 5, 0, 28);
    bg.setColorAt(0.0, QColor(232, 180, 80));
    bg.setColorAt(1.0, QColor(200, 140, 40));
    p.setPen(outline(line, 1.0));
    p.setBrush(bg);
    p.drawPath(back);

    // A sheet of paper inside.
    p.setPen(outline(QColor(150, 150, 150), 0.8));
    p.setBrush(QColor(252, 252, 250));
    p.drawRect(QRectF(6.5, 10.5, 18, 14));
    p.setPen(outline(QColor(190, 195, 205), 0.8));
    for (int i = 0; i < 2; ++i)
        p.drawLine(QPointF(9, 13.5 + i * 2.5), QPointF(22, 13.5 + i * 2.5));

    // Front flap, opened forward and down.
    QPainterPath front;
    front.moveTo(2.5, 27.5);
    front.lineTo(7.0, 15.5);
    front.quadTo(7.4, 14.5, 8.5, 14.5);
    front.lineTo(29.5, 14.5);
    front.quadTo(30.6, 14.5, 30.2, 15.5);
    front.lineTo(26.3, 26.6);
    front.quadTo(26.0, 27.5, 25.0, 27.5);
    front.closeSubpath();
    QLinearGradient fg(0, 14, 0, 28);
    fg.setColorAt(0.0, QColor(255, 222, 130));
    fg.setColorAt(1.0, QColor(240, 180, 60));
    p.setPen(outline(line, 1.0));
    p.setBrush(fg);
    p.drawPath(front);

    p.end();
    return image;
}

// A five-pointed star centred on c.
QPolygonF star(QPointF c, qreal outer, qreal inner)
{
    QPolygonF poly;
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        const qreal a = qDegreesToRadians(-90.0 + i * 36.0);
        poly << QPointF(c.x() + r * qCos(a), c.y() + r * qSin(a));
    }
    return poly;
}

// update.png: a small square sent by a curved arrow into a larger square, with stars.
QImage drawUpdate()
{
    QImage image(96, 84, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p;
    beginPainter(p, image, 96, 84);

    // Larger square, the target.
    QRectF big(44.5, 26.5, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 220, 228));
    p.drawRoundedRect(big.translated(2, 2), 3, 3);
    QLinearGradient bigGrad(big.topLeft(), big.bottomRight());
    bigGrad.setColorAt(0.0, QColor(200, 225, 255));
    bigGrad.setColorAt(1.0, QColor(120, 170, 235));
    p.setPen(outline(QColor(40, 80, 150), 2.0));
    p.setBrush(bigGrad);
    p.drawRoundedRect(big, 3, 3);
    // Dashed spot inside where the small square lands.
    QPen dash(QColor(40, 80, 150), 1.5, Qt::DashLine);
    p.setPen(dash);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawRoundedRect(QRectF(58.5, 44.5, 16, 16), 2, 2);

    // Small square, the source.
    QRectF small(8.5, 52.5, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 220, 228));
    p.drawRoundedRect(small.translated(1.5, 1.5), 2, 2);
    QLinearGradient smallGrad(small.topLeft(), small.bottomRight());
    smallGrad.setColorAt(0.0, QColor(255, 210, 120));
    smallGrad.setColorAt(1.0, QColor(240, 150, 30));
    p.setPen(outline(QColor(170, 90, 10), 2.0));
    p.setBrush(smallGrad);
    p.drawRoundedRect(small, 2, 2);

    // Curved arrow from the top of the small square into the larger one.
    const QColor arrowColor(30, 140, 60);
    QPainterPath arc;
    arc.moveTo(17.5, 49);
    arc.cubicTo(17, 22, 50, 10, 64.5, 37);
    QPen arrowPen(arrowColor, 4.5);
    arrowPen.setCapStyle(Qt::RoundCap);
    p.setPen(arrowPen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // Arrow head at the end of the curve, along its direction.
    const QPointF tipPoint(66.5, 42);
    const QPointF from(61.5, 31);
    const qreal angle = qAtan2(tipPoint.y() - from.y(), tipPoint.x() - from.x());
    p.save();
    p.translate(tipPoint);
    p.rotate(qRadiansToDegrees(angle));
    QPolygonF head;
    head << QPointF(0, 0) << QPointF(-11, -7) << QPointF(-8, 0) << QPointF(-11, 7);
    p.setPen(outline(arrowColor, 1.5));
    p.setBrush(arrowColor);
    p.drawPolygon(head);
    p.restore();

    // Small stars beside the arrow.
    p.setPen(outline(QColor(200, 140, 0), 1.0));
    p.setBrush(QColor(255, 210, 40));
    p.drawPolygon(star(QPointF(80, 12), 7.5, 3.2));
    p.drawPolygon(star(QPointF(89, 26), 4.5, 2.0));
    p.drawPolygon(star(QPointF(68, 8), 4.0, 1.8));

    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

// save.png: a floppy disk.
QImage drawSave()
{
    QImage image = transparentImage(32, 32);
    QPainter p;
    beginPainter(p, image, 32, 32);

    const qreal l = 3.5, t = 3.5, r = 28.5, b = 28.5, cut = 4;
    QPainterPath disk;
    disk.moveTo(l + 1.5, t);
    disk.lineTo(r - cut, t);
    disk.lineTo(r, t + cut);
    disk.lineTo(r, b - 1.5);
    disk.quadTo(r, b, r - 1.5, b);
    disk.lineTo(l + 1.5, b);
    disk.quadTo(l, b, l, b - 1.5);
    disk.lineTo(l, t + 1.5);
    disk.quadTo(l, t, l + 1.5, t);
    disk.closeSubpath();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawPath(disk.translated(0.8, 0.8));

    QLinearGradient g(l, t, r, b);
    g.setColorAt(0.0, QColor(70, 110, 190));
    g.setColorAt(1.0, QColor(25, 55, 120));
    p.setPen(outline(QColor(15, 30, 70), 1.0));
    p.setBrush(g);
    p.drawPath(disk);

    // Metal shutter at the top with its window.
    QLinearGradient metal(0, t, 0, t + 9);
    metal.setColorAt(0.0, QColor(235, 238, 242));
    metal.setColorAt(1.0, QColor(165, 172, 182));
    p.setPen(outline(QColor(80, 85, 95), 0.8));
    p.setBrush(metal);
    p.drawRect(QRectF(9.5, t, 14, 9.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 50, 70));
    p.drawRect(QRectF(18.5, t + 2, 3, 5.5));

    // White label at the bottom, with lines.
    p.setPen(outline(QColor(120, 125, 135), 0.8));
    p.setBrush(QColor(250, 250, 248));
    p.drawRoundedRect(QRectF(7.5, 16.5, 17, 12), 1, 1);
    p.setPen(outline(QColor(170, 180, 200), 0.8));
    p.drawLine(QPointF(10, 20.5), QPointF(22, 20.5));
    p.drawLine(QPointF(10, 23.5), QPointF(22, 23.5));

    p.end();
    return image;
}

// notes.png: a yellow folder with a blue pen across it.
QImage drawNotes()
{
    QImage image = transparentImage(48, 48);
    QPainter p;
    beginPainter(p, image, 48, 48);

    const QColor line(165, 125, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(5, 41, 38, 4), 2, 2);

    QPainterPath back = folderBack(3.5, 8.5, 43.5, 41.5, 14, 4);
    QLinearGradient bg(0, 8, 0, 42);
    bg.setColorAt(0.0, QColor(245, 200, 40));
    bg.setColorAt(1.0, QColor(220, 170, 10));
    p.setPen(outline(line, 1.0));
    p.setBrush(bg);
    p.drawPath(back);

    // A few sheets peeking out.
    p.setPen(outline(QColor(160, 160, 160), 0.8));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(7.5, 14.5, 32, 10));

    // Front of the folder.
    QPainterPath front;
    front.addRoundedRect(QRectF(3.5, 18.5, 40, 23), 1.5, 1.5);
    QLinearGradient fg(0, 18, 0, 42);
    fg.setColorAt(0.0, QColor(255, 235, 110));
    fg.setColorAt(1.0, QColor(248, 200, 30));
    p.setPen(outline(line, 1.0));
    p.setBrush(fg);
    p.drawPath(front);
    // A white label on the front.
    p.setPen(outline(QColor(190, 150, 30), 0.7));
    p.setBrush(QColor(255, 252, 235));
    p.drawRoundedRect(QRectF(8.5, 23.5, 16, 6), 1, 1);

    // Blue pen across the folder, point down to the left.
    p.save();
    p.translate(17, 40);
    p.rotate(-40);
    drawPencil(p, 33, 4.4, QColor(40, 90, 210), QColor(15, 45, 140), true);
    p.restore();

    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: pluvo_drawicons <output folder>\n";
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        err << "cannot create " << dir.path() << "\n";
        return 1;
    }

    struct Icon
    {
        const char *name;
        QImage image;
    };
    const Icon icons[] = {
        {"journal.png", drawJournal()}, {"new.png", drawNew()},   {"open.png", drawOpen()},
        {"update.png", drawUpdate()},   {"save.png", drawSave()}, {"notes.png", drawNotes()},
    };
    int status = 0;
    for (const Icon &icon : icons) {
        QImage image = icon.image;
        if (image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_ARGB32);
        const QString path = dir.filePath(QString::fromLatin1(icon.name));
        if (!image.save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            status = 1;
        }
    }

    const QString appIcon = QStringLiteral("org.halvek.Pluvo");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = dir.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
        const QString path = folder + QLatin1Char('/') + appIcon + QStringLiteral(".png");
        const QImage image = drawJournal(size).convertToFormat(QImage::Format_ARGB32);
        if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            status = 1;
        }
    }
#ifdef PLUVO_DRAW_SVG
    const QString svgFolder = dir.filePath(QStringLiteral("hicolor/scalable/apps"));
    const QString svgPath = svgFolder + QLatin1Char('/') + appIcon + QStringLiteral(".svg");
    if (!QDir().mkpath(svgFolder) || !writeJournalSvg(svgPath)) {
        err << "cannot write " << svgPath << "\n";
        status = 1;
    }
#endif
    return status;
}
