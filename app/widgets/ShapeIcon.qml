import QtQuick

// A small line icon drawn in code: "menu", "more" (three dots), "plus",
// "pencil", "close", "check" or "search".
Canvas {
    id: icon

    property string kind: "plus"
    property color color: "black"
    property real lineWidth: Math.max(2, width / 10)

    implicitWidth: 24
    implicitHeight: 24
    onKindChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function strokeLines(ctx, points) {
        // points: [x0, y0, x1, y1, ...] as fractions of the size, one segment
        // per four numbers.
        ctx.beginPath()
        for (var k = 0; k + 3 < points.length; k += 4) {
            ctx.moveTo(points[k] * width, points[k + 1] * height)
            ctx.lineTo(points[k + 2] * width, points[k + 3] * height)
        }
        ctx.stroke()
    }

    function strokePath(ctx, points, closed) {
        ctx.beginPath()
        ctx.moveTo(points[0] * width, points[1] * height)
        for (var k = 2; k + 1 < points.length; k += 2)
            ctx.lineTo(points[k] * width, points[k + 1] * height)
        if (closed)
            ctx.closePath()
        ctx.stroke()
    }

    function fillDots(ctx, points) {
        // points: [x0, y0, x1, y1, ...]: the dots' centres as fractions of the
        // size.
        ctx.fillStyle = icon.color
        for (var k = 0; k + 1 < points.length; k += 2) {
            ctx.beginPath()
            ctx.arc(points[k] * width, points[k + 1] * height, icon.lineWidth, 0, 2 * Math.PI)
            ctx.fill()
        }
    }

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = icon.color
        ctx.lineWidth = icon.lineWidth
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        if (kind === "menu")
            strokeLines(ctx, [0.15, 0.25, 0.85, 0.25, 0.15, 0.5, 0.85, 0.5, 0.15, 0.75, 0.85, 0.75])
        else if (kind === "plus")
            strokeLines(ctx, [0.5, 0.18, 0.5, 0.82, 0.18, 0.5, 0.82, 0.5])
        else if (kind === "close")
            strokeLines(ctx, [0.22, 0.22, 0.78, 0.78, 0.78, 0.22, 0.22, 0.78])
        else if (kind === "check")
            strokePath(ctx, [0.2, 0.52, 0.42, 0.74, 0.8, 0.28], false)
        else if (kind === "more")
            fillDots(ctx, [0.5, 0.22, 0.5, 0.5, 0.5, 0.78])
        else if (kind === "search") {
            ctx.beginPath()
            ctx.arc(0.42 * width, 0.42 * height, 0.26 * width, 0, 2 * Math.PI)
            ctx.stroke()
            strokeLines(ctx, [0.61, 0.61, 0.84, 0.84])
        } else if (kind === "pencil") {
            // The pencil's outline, then the edge of its tip.
            strokePath(ctx, [0.68, 0.14, 0.86, 0.32, 0.36, 0.82, 0.14, 0.86, 0.18, 0.64], true)
            strokeLines(ctx, [0.58, 0.24, 0.76, 0.42])
        }
    }
}
