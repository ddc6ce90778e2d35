// The map page of KX480 Viewer. The viewer calls positionChange(lat, lon) with two decimal
// strings while a recording plays, and track(lat1, lon1, lat2, lon2, ...) with the recording's
// fixes. With Leaflet the position shows over online map tiles; the route is drawn as a line
// on top, so it shows even when no tile loads. Without Leaflet (built offline) a canvas draws
// the route and the marker.
//
// The viewer may also send the route with times and speeds, route(units, t1, lat1, lon1, v1,
// ...), and its events, routeEvents(t1, kind1, ...): the route is then drawn coloured by speed
// with a legend, hovering shows a fix's time and speed, and a click on the route asks the
// viewer (which asks takeSeek() now and then) to seek to the nearest fix's time.
(function () {
  'use strict';

  var ZOOM = 15;
  var TRACK_COLOUR = '#2f8cff';
  var MARKER_COLOUR = '#ff3b30';

  var route = [];      // [[lat, lon], ...]
  var position = null; // [lat, lon]
  var timed = [];      // [{t, lat, lon, v}, ...]: the route with times (ms) and speeds
  var units = 'km/h';
  var marks = [];      // [{t, kind, lat, lon}, ...]
  var pendingSeek = null;

  // Speed steps of the colouring: upper bounds of all but the last step.
  var STEPS = { 'km/h': [20, 40, 60, 80, 100, 120], 'mph': [15, 25, 40, 50, 60, 75] };
  var STEP_COLOURS = ['#4575b4', '#74add1', '#abd9e9', '#fee090', '#fdae61', '#f46d43', '#d73027'];
  var EVENT_COLOUR = '#ff3c3c';

  function steps() { return STEPS[units] || STEPS['km/h']; }
  function stepOf(v) {
    var bounds = steps();
    for (var i = 0; i < bounds.length; i++) if (v < bounds[i]) return i;
    return bounds.length;
  }
  function legendRows() {
    var bounds = steps();
    var rows = [];
    for (var i = 0; i <= bounds.length; i++) {
      var text = i === 0 ? '< ' + bounds[0] : i === bounds.length ? '\u2265 ' + bounds[i - 1]
        : bounds[i - 1] + '\u2013' + bounds[i];
      rows.push({ colour: STEP_COLOURS[i], text: text + ' ' + units });
    }
    return rows;
  }
  // Runs of consecutive fixes in one speed step, each joined to the next run's first fix.
  function runs() {
    var result = [];
    var current = null;
    timed.forEach(function (p, i) {
      var step = stepOf(p.v);
      if (!current || current.step !== step) {
        if (current) current.points.push([p.lat, p.lon]);
        current = { step: step, points: [] };
        result.push(current);
      }
      current.points.push([p.lat, p.lon]);
    });
    return result;
  }
  function clock(ms) {
    var s = Math.max(0, Math.floor(ms / 1000));
    var m = Math.floor(s / 60);
    s = s % 60;
    return (m < 10 ? '0' : '') + m + ':' + (s < 10 ? '0' : '') + s;
  }
  function fixText(p) {
    return clock(p.t) + '  ' + Math.round(p.v) + ' ' + units;
  }
  // The fix nearest to a place, by distance on the ground (longitude scaled by latitude).
  function nearest(lat, lon) {
    var best = null, bestDistance = Infinity;
    var scale = Math.cos(lat * Math.PI / 180);
    timed.forEach(function (p) {
      var dx = (p.lon - lon) * scale, dy = p.lat - lat;
      var d = dx * dx + dy * dy;
      if (d < bestDistance) { bestDistance = d; best = p; }
    });
    return best;
  }
  // The fix at or after a time (the last one past the end).
  function fixAt(t) {
    for (var i = 0; i < timed.length; i++) if (timed[i].t >= t) return timed[i];
    return timed.length ? timed[timed.length - 1] : null;
  }
  function askSeek(p) { if (p) pendingSeek = p.t; }

  function number(text) {
    var value = parseFloat(text);
    return isFinite(value) ? value : null;
  }

  function pairs(args) {
    var points = [];
    for (var i = 0; i + 1 < args.length; i += 2) {
      var lat = number(args[i]);
      var lon = number(args[i + 1]);
      if (lat !== null && lon !== null) points.push([lat, lon]);
    }
    return points;
  }

  // ---- Leaflet ---------------------------------------------------------------------------------
  function LeafletMap() {
    var map = L.map('map', { zoomControl: true, attributionControl: true });
    var tiles = null;
    this.useTiles = function (template, options) {
      if (tiles) map.removeLayer(tiles);
      map.options.minZoom = 0;  // a tile layer's own minimum must not stop zooming out
      tiles = L.tileLayer(template || 'https://tile.openstreetmap.org/{z}/{x}/{y}.png', template ? options : {
        maxZoom: 19,
        attribution: '&copy; OpenStreetMap contributors'
      }).addTo(map);
    };
    this.useTiles();
    map.setView([0, 0], 2);
    var line = L.polyline([], { color: TRACK_COLOUR, weight: 4, opacity: 0.9 }).addTo(map);
    var marker = null;
    var coloured = L.layerGroup().addTo(map);
    var eventLayer = L.layerGroup().addTo(map);
    var legend = L.control({ position: 'topright' });
    var legendBox = null;
    legend.onAdd = function () {
      legendBox = L.DomUtil.create('div', 'legend');
      return legendBox;
    };
    var hover = L.tooltip({ direction: 'top', offset: [0, -6] });

    this.showTimedRoute = function () {
      coloured.clearLayers();
      eventLayer.clearLayers();
      line.setStyle({ opacity: timed.length ? 0 : 0.9 });
      runs().forEach(function (run) {
        var part = L.polyline(run.points, { color: STEP_COLOURS[run.step], weight: 5, opacity: 0.95 });
        part.on('click', function (e) { askSeek(nearest(e.latlng.lat, e.latlng.lng)); });
        part.on('mousemove', function (e) {
          var p = nearest(e.latlng.lat, e.latlng.lng);
          if (p) hover.setLatLng([p.lat, p.lon]).setContent(fixText(p)).addTo(map);
        });
        part.on('mouseout', function () { map.removeLayer(hover); });
        coloured.addLayer(part);
      });
      marks.forEach(function (m) {
        var dot = L.circleMarker([m.lat, m.lon], {
          radius: 4, color: '#400000', weight: 1, fillColor: EVENT_COLOUR, fillOpacity: 1
        }).bindTooltip(clock(m.t) + '  ' + m.kind);
        dot.on('click', function () { pendingSeek = m.t; });
        eventLayer.addLayer(dot);
      });
      if (timed.length) {
        if (!legendBox) legend.addTo(map);
        // One row of swatches with the step bounds under them, so that it fits a small panel.
        var bounds = steps();
        legendBox.innerHTML = '<div class="swatches">' + STEP_COLOURS.map(function (c) {
          return '<span style="background:' + c + '"></span>';
        }).join('') + '</div><div class="bounds">' + bounds.map(function (b) {
          return '<span>' + b + '</span>';
        }).join('') + '<em>' + units + '</em></div>';
        if (!position) {
          var bounds = L.latLngBounds(timed.map(function (p) { return [p.lat, p.lon]; }));
          map.fitBounds(bounds, { maxZoom: ZOOM, animate: false });
        }
      } else if (legendBox) {
        legend.remove();
        legendBox = null;
      }
    };
    this.segments = function () { return coloured.getLayers().length; };
    // Views are set without animation: Leaflet ignores a new view while a zoom animation runs,
    // and the first fix often arrives right after the route.

    this.showRoute = function () {
      line.setLatLngs(route);
      if (!position && route.length) map.fitBounds(line.getBounds(), { maxZoom: ZOOM, animate: false });
    };
    this.showPosition = function (first) {
      if (!marker) {
        marker = L.circleMarker(position, {
          radius: 8, color: '#ffffff', weight: 2, fillColor: MARKER_COLOUR, fillOpacity: 1
        }).addTo(map);
      } else {
        marker.setLatLng(position);
      }
      if (first) map.setView(position, ZOOM, { animate: false });
      else if (!map.getBounds().pad(-0.1).contains(position)) map.panTo(position);
    };
    this.markerPosition = function () {
      return marker ? marker.getLatLng() : null;
    };
    this.resize = function () { map.invalidateSize(); };
  }

  // ---- Canvas without tiles --------------------------------------------------------------------
  function CanvasMap() {
    var canvas = document.getElementById('route');
    document.body.className = 'no-leaflet';

    // Equirectangular projection centred on the marker (the route's middle before the first
    // fix), with the longitude scaled by the cosine of the latitude so that the route keeps its
    // shape, and a scale that fits every point of the route around that centre.
    function draw() {
      var ratio = window.devicePixelRatio || 1;
      var width = canvas.clientWidth;
      var height = canvas.clientHeight;
      canvas.width = Math.max(1, Math.round(width * ratio));
      canvas.height = Math.max(1, Math.round(height * ratio));
      var g = canvas.getContext('2d');
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      g.fillStyle = '#333333';
      g.fillRect(0, 0, width, height);
      var points = route.slice();
      if (position) points.push(position);
      if (!points.length) return;
      var centre = position;
      if (!centre) {
        var south = Infinity, north = -Infinity, west = Infinity, east = -Infinity;
        points.forEach(function (p) {
          south = Math.min(south, p[0]); north = Math.max(north, p[0]);
          west = Math.min(west, p[1]); east = Math.max(east, p[1]);
        });
        centre = [(south + north) / 2, (west + east) / 2];
      }
      var xScale = Math.cos(centre[0] * Math.PI / 180);
      var reachX = 0.001, reachY = 0.001;
      points.forEach(function (p) {
        reachX = Math.max(reachX, Math.abs(p[1] - centre[1]) * xScale);
        reachY = Math.max(reachY, Math.abs(p[0] - centre[0]));
      });
      var margin = 20;
      var scale = Math.max(0, Math.min((width / 2 - margin) / reachX,
                                       (height / 2 - margin) / reachY));
      function at(p) {
        return [width / 2 + (p[1] - centre[1]) * xScale * scale,
                height / 2 - (p[0] - centre[0]) * scale];
      }
      if (timed.length > 1) {
        g.lineWidth = 5;
        g.lineJoin = 'round';
        runs().forEach(function (run) {
          g.strokeStyle = STEP_COLOURS[run.step];
          g.beginPath();
          run.points.forEach(function (p, i) {
            var xy = at(p);
            if (i === 0) g.moveTo(xy[0], xy[1]); else g.lineTo(xy[0], xy[1]);
          });
          g.stroke();
        });
        marks.forEach(function (m) {
          var xy = at([m.lat, m.lon]);
          g.beginPath();
          g.arc(xy[0], xy[1], 6, 0, 2 * Math.PI);
          g.fillStyle = EVENT_COLOUR;
          g.fill();
        });
        g.font = '9px sans-serif';
        g.textAlign = 'center';
        STEP_COLOURS.forEach(function (c, i) {
          g.fillStyle = c;
          g.fillRect(8 + i * 18, height - 26, 18, 8);
        });
        g.fillStyle = '#ffffff';
        steps().forEach(function (b, i) { g.fillText(String(b), 8 + (i + 1) * 18, height - 8); });
        g.textAlign = 'left';
        g.fillText(units, 8 + STEP_COLOURS.length * 18 + 4, height - 18);
        lastAt = at;
      } else if (route.length > 1) {
        g.strokeStyle = TRACK_COLOUR;
        g.lineWidth = 4;
        g.lineJoin = 'round';
        g.beginPath();
        route.forEach(function (p, i) {
          var xy = at(p);
          if (i === 0) g.moveTo(xy[0], xy[1]); else g.lineTo(xy[0], xy[1]);
        });
        g.stroke();
      }
      if (position) {
        var xy = at(position);
        g.beginPath();
        g.arc(xy[0], xy[1], 8, 0, 2 * Math.PI);
        g.fillStyle = MARKER_COLOUR;
        g.fill();
        g.lineWidth = 2;
        g.strokeStyle = '#ffffff';
        g.stroke();
      }
    }

    var lastAt = null;
    canvas.addEventListener('click', function (e) {
      if (!lastAt || !timed.length) return;
      var best = null, bestDistance = 144;  // within 12 pixels
      timed.forEach(function (p) {
        var xy = lastAt([p.lat, p.lon]);
        var d = (xy[0] - e.offsetX) * (xy[0] - e.offsetX) + (xy[1] - e.offsetY) * (xy[1] - e.offsetY);
        if (d < bestDistance) { bestDistance = d; best = p; }
      });
      askSeek(best);
    });
    this.showRoute = draw;
    this.showTimedRoute = draw;
    this.segments = function () { return runs().length; };
    this.showPosition = draw;
    this.markerPosition = function () {
      return position ? { lat: position[0], lng: position[1] } : null;
    };
    this.resize = draw;
    this.useTiles = function () {};
  }

  var view = window.L ? new LeafletMap() : new CanvasMap();
  window.addEventListener('resize', function () { view.resize(); });

  // The tile source: a URL template with {z}, {x} and {y}, the zoom levels it has tiles for
  // (further in, the map enlarges the most detailed ones; further out, it shows none rather
  // than thousands of shrunk tiles), its attribution as HTML and, when known, its bounds
  // [west, south, east, north]. Without a template the online tiles return.
  window.useTiles = function (template, minZoom, maxZoom, attribution, bounds) {
    if (!template) {
      view.useTiles();
      return;
    }
    var options = { minZoom: minZoom, maxZoom: 19, maxNativeZoom: maxZoom,
                    attribution: attribution || '' };
    if (bounds && window.L) options.bounds = L.latLngBounds([bounds[1], bounds[0]], [bounds[3], bounds[2]]);
    view.useTiles(template, options);
  };

  // Loads the image at `url` as the map loads a tile; readTileResult() then tells
  // "width,height,red,green,blue" (the colour at its centre), "error", or "" while it loads.
  var tileRead = '';
  window.readTile = function (url) {
    tileRead = '';
    var image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = function () {
      var canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      var g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      var pixel = g.getImageData(Math.floor(canvas.width / 2), Math.floor(canvas.height / 2), 1, 1).data;
      tileRead = [image.naturalWidth, image.naturalHeight, pixel[0], pixel[1], pixel[2]].join(',');
    };
    image.onerror = function () { tileRead = 'error'; };
    image.src = url;
  };
  window.readTileResult = function () { return tileRead; };

  // Moves the marker to the fix and keeps it in view. Text that is not a number is ignored.
  window.positionChange = function (lat, lon) {
    var latitude = number(lat);
    var longitude = number(lon);
    if (latitude === null || longitude === null) return;
    var first = position === null;
    position = [latitude, longitude];
    view.showPosition(first);
  };

  // The recording's route: latitude and longitude pairs, each as text.
  window.track = function () {
    route = pairs(Array.prototype.slice.call(arguments));
    view.showRoute();
  };

  // The route with times and speeds: units ("km/h" or "mph"), then time (ms on the viewer's
  // timeline), latitude, longitude and speed of each fix, all as text.
  window.route = function () {
    var args = Array.prototype.slice.call(arguments);
    units = args.length ? String(args.shift()) : 'km/h';
    timed = [];
    for (var i = 0; i + 3 < args.length; i += 4) {
      var t = number(args[i]), lat = number(args[i + 1]), lon = number(args[i + 2]), v = number(args[i + 3]);
      if (t !== null && lat !== null && lon !== null && v !== null) timed.push({ t: t, lat: lat, lon: lon, v: v });
    }
    placeMarks();
    view.showTimedRoute();
  };

  var markArgs = [];
  function placeMarks() {
    marks = [];
    for (var i = 0; i + 1 < markArgs.length; i += 2) {
      var t = number(markArgs[i]);
      var p = t === null ? null : fixAt(t);
      if (p) marks.push({ t: t, kind: String(markArgs[i + 1]), lat: p.lat, lon: p.lon });
    }
  }
  // The events on the route: time (ms) and kind of each.
  window.routeEvents = function () {
    markArgs = Array.prototype.slice.call(arguments);
    placeMarks();
    view.showTimedRoute();
  };

  // The time (ms) of the fix the user clicked, once; empty when there was no click.
  window.takeSeek = function () {
    if (pendingSeek === null) return '';
    var t = pendingSeek;
    pendingSeek = null;
    return String(t);
  };

  // What a click and hovering near a place do, for checks: the time asked for, and the text shown.
  window.routeClickNear = function (lat, lon) {
    var p = nearest(number(lat), number(lon));
    askSeek(p);
    return p ? String(p.t) : '';
  };
  window.routeHoverText = function (lat, lon) {
    var p = nearest(number(lat), number(lon));
    return p ? fixText(p) : '';
  };
  // The coloured parts drawn, the events placed, and the legend's lines joined by "|".
  window.routeSegments = function () { return String(view.segments()); };
  window.routeEventCount = function () { return String(marks.length); };
  window.routeLegend = function () {
    return timed.length ? legendRows().map(function (r) { return r.text; }).join('|') : '';
  };

  // Where the page shows the marker, "lat,lon" with six decimals; empty before the first fix.
  window.markerPosition = function () {
    var p = view.markerPosition();
    return p ? p.lat.toFixed(6) + ',' + p.lng.toFixed(6) : '';
  };

  // How many fixes the route drawn has.
  window.routeLength = function () {
    return String(route.length);
  };

  // Which drawing the page uses: "leaflet" or "canvas".
  window.mapRenderer = function () {
    return window.L ? 'leaflet' : 'canvas';
  };
})();
