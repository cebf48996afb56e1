// The picture. #screen holds the screen's own pixels; #view shows it in the largest 4:3 box that
// fits the picture's area, on the border colour: its backing store holds the screen enlarged by
// whole factors with nearest-neighbour sampling, drawn in one pass and only where the screen
// changed (all of it for a new size); a transform takes it to the box, which the compositor
// reaches by a smooth reduction of less than one step, at no cost to the page. Every emulated
// pixel has the same size, with at most one blended device pixel at its edges. The view is a
// low-latency canvas, which the browser shows without copying it at every repaint. Each screen
// the program presents is one draw: its changed part put on #screen, then the view drawn from it.
function garvokPicture(clock) {
  'use strict';
  const picture = document.getElementById('picture');
  const view = document.getElementById('view');
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  const viewContext = view.getContext('2d', {alpha: false, desynchronized: true});
  let image = null;
  let border = '#000000';
  let borderShown = '';
  let imagePending = false;
  let viewPending = false;
  let drawRequested = false;
  let screensDrawn = 0;  // draws of a screen the program presented
  let viewsDrawn = 0;
  let lastDrawAt = 0;  // performance.now() of the last screen drawn
  let areaWidth = 0;   // the picture's area in device pixels
  let areaHeight = 0;
  let pixelRatio = 1;  // device pixels a CSS pixel, as the area was measured
  let viewLayout = '';
  // The part of the screen changed since it was last drawn (x, y, right, bottom), and whether
  // the whole view is to be drawn again (a new size or a new border).
  let changed = null;
  let wholeView = true;

  function present(rgba, width, height, borderRgb, x, y, changedWidth, changedHeight) {
    if (image === null || image.width !== width || image.height !== height) {
      image = new ImageData(width, height);
      wholeView = true;
    }
    const right = x + changedWidth;
    const bottom = y + changedHeight;
    // The rows that changed; the rest of the image is the same already.
    image.data.set(rgba.subarray(4 * y * width, 4 * bottom * width), 4 * y * width);
    border = '#' + borderRgb.toString(16).padStart(6, '0');
    changed = changed === null ? [x, y, right, bottom]
        : [Math.min(changed[0], x), Math.min(changed[1], y), Math.max(changed[2], right),
           Math.max(changed[3], bottom)];
    imagePending = true;
    // At once while the page shows (the program sends at most one screen a wait, and the
    // browser shows the canvas as it is at its next repaint), a paused recording too; once shown
    // again, else.
    if (!clock.hidden()) {
      draw();
    } else {
      requestDraw();
    }
  }

  function requestDraw() {
    if (!drawRequested) {
      drawRequested = true;
      requestAnimationFrame(onAnimationFrame);
    }
  }

  function onAnimationFrame() {
    drawRequested = false;
    draw();
  }

  function draw() {
    if (imagePending) {
      imagePending = false;
      if (screen.width !== image.width || screen.height !== image.height) {
        screen.width = image.width;
        screen.height = image.height;
      }
      screenContext.putImageData(image, 0, 0, changed[0], changed[1], changed[2] - changed[0],
                                 changed[3] - changed[1]);
      ++screensDrawn;
      lastDrawAt = performance.now();
      viewPending = true;
    }
    if (viewPending) {
      viewPending = false;
      drawView();
    }
    changed = null;
  }

  // The largest 4:3 box in a drawable area, centred, and the whole enlargement factors that
  // make the screen at least that large: the window's rule.
  function fitPicture(width, height, sourceWidth, sourceHeight) {
    let boxWidth = width;
    let boxHeight = height;
    if (width * 3 >= height * 4) {
      boxWidth = Math.min(width, Math.round(height * 4 / 3));
    } else {
      boxHeight = Math.min(height, Math.round(width * 3 / 4));
    }
    return {
      x: Math.floor((width - boxWidth) / 2),
      y: Math.floor((height - boxHeight) / 2),
      width: boxWidth,
      height: boxHeight,
      scaleX: Math.max(1, Math.ceil(boxWidth / sourceWidth)),
      scaleY: Math.max(1, Math.ceil(boxHeight / sourceHeight)),
    };
  }

  function drawView() {
    if (borderShown !== border) {
      borderShown = border;
      picture.style.backgroundColor = border;
    }
    if (image === null || areaWidth === 0 || areaHeight === 0) {
      return;
    }
    const box = fitPicture(areaWidth, areaHeight, screen.width, screen.height);
    const width = screen.width * box.scaleX;
    const height = screen.height * box.scaleY;
    if (view.width !== width || view.height !== height) {
      view.width = width;
      view.height = height;
      wholeView = true;
    }
    // Laid out at whole CSS pixels (layout would round a fractional box), then placed and
    // reduced exactly by a transform, which the compositor applies.
    const layout = width + 'px ' + height + 'px translate(' + box.x / pixelRatio + 'px, ' +
        box.y / pixelRatio + 'px) scale(' + box.width / (width * pixelRatio) + ', ' +
        box.height / (height * pixelRatio) + ')';
    if (layout !== viewLayout) {
      viewLayout = layout;
      view.style.width = width + 'px';
      view.style.height = height + 'px';
      view.style.transform = layout.slice(layout.indexOf('translate'));
    }
    // The part of the screen that changed, or all of it.
    const area = wholeView || changed === null ? [0, 0, screen.width, screen.height] : changed;
    wholeView = false;
    viewContext.imageSmoothingEnabled = false;
    viewContext.drawImage(screen, area[0], area[1], area[2] - area[0], area[3] - area[1],
                          area[0] * box.scaleX, area[1] * box.scaleY,
                          (area[2] - area[0]) * box.scaleX, (area[3] - area[1]) * box.scaleY);
    ++viewsDrawn;
  }

  // The picture's area measured, in device pixels, and the device pixels a CSS pixel: at a new
  // size the whole view is drawn again at the next repaint.
  function resize(width, height, ratio) {
    if (width === areaWidth && height === areaHeight) {
      return;
    }
    areaWidth = width;
    areaHeight = height;
    pixelRatio = ratio;
    viewPending = true;
    wholeView = true;
    requestDraw();
  }

  // In place of the picture: the page's message.
  function hide() {
    view.hidden = true;
  }

  function status() {
    // framesDrawn: the name the page's tests and probes read.
    return {framesDrawn: screensDrawn, viewsDrawn: viewsDrawn, lastDrawAt: lastDrawAt};
  }

  return {
    area: picture,  // #picture, the area the view is fitted to and the taps land on
    present: present,
    requestDraw: requestDraw,
    resize: resize,
    hide: hide,
    status: status,
  };
}
