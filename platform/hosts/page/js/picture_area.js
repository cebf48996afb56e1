// The picture's area in device pixels, measured as the page's layout or its screen changes: the
// larger of the browser's count of them and its CSS size times the device pixel ratio, since
// some browsers (and emulated devices) count CSS pixels in devicePixelContentBoxSize, which
// would leave the picture soft.
function garvokPictureArea(picture) {
  'use strict';
  let cssWidth = 0;
  let cssHeight = 0;
  let deviceBox = null;

  function fitArea() {
    let width = Math.round(cssWidth * devicePixelRatio);
    let height = Math.round(cssHeight * devicePixelRatio);
    if (deviceBox !== null) {
      width = Math.max(width, deviceBox.inlineSize);
      height = Math.max(height, deviceBox.blockSize);
    }
    picture.resize(width, height, cssWidth > 0 ? width / cssWidth : devicePixelRatio);
  }

  if (typeof ResizeObserver === 'function') {
    const observer = new ResizeObserver(function (entries) {
      const entry = entries[entries.length - 1];
      cssWidth = entry.contentRect.width;
      cssHeight = entry.contentRect.height;
      deviceBox = entry.devicePixelContentBoxSize ? entry.devicePixelContentBoxSize[0] : null;
      fitArea();
    });
    try {
      observer.observe(picture.area, {box: 'device-pixel-content-box'});
    } catch (error) {
      observer.observe(picture.area);
    }
  }

  // A new device pixel ratio (the page moved to another screen, or zoomed) with the same size.
  function watchPixelRatio() {
    const query = matchMedia('(resolution: ' + devicePixelRatio + 'dppx)');
    const changed = function () {
      query.removeEventListener('change', changed);
      fitArea();
      watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }
  watchPixelRatio();
}
