// Shared helpers of the pat2d pages.
// The element with the given id.
export const $ = (id) => document.getElementById(id);

// Draws a uPlot chart into el that follows el's width until it is destroyed.
export function pageChart(el, options, data) {
  const width = () => Math.max(240, el.clientWidth);
  const chart = new uPlot(Object.assign({ width: width() }, options), data, el);
  const observer = new ResizeObserver(() =>
    chart.setSize({ width: width(), height: options.height }));
  observer.observe(el);
  const destroy = chart.destroy.bind(chart);
  chart.destroy = () => {
    observer.disconnect();
    destroy();
  };
  return chart;
}

// Six colours that tell the stored pictures apart, also for colour-blind readers.
export const pageColours = ["#0072b2", "#e69f00", "#009e73", "#cc79a7", "#56b4e9", "#d55e00"];
