export { BASEPATH, createAppRouter, routeTree, type AppRouter, type RouterContext } from './router';
